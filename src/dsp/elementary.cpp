#include "dsp/elementary.h"

#include <bit>
#include <cmath>
#include <limits>

#include "dsp/elementary_series.h"

namespace dsp {

namespace {

using series::kInverseLn2;

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// pi / 2 in three parts of 33 bits each, so that k times each of the first two is exact for
// |k| < 2^20; and pi, pi / 2 and pi / 4 rounded, with the remainders of pi and pi / 2.
constexpr double kHalfPi1 = 1.57079632673412561417e+00;
constexpr double kHalfPi2 = 6.07710050630396597660e-11;
constexpr double kHalfPi3 = 2.02226624871116645580e-21;
constexpr double kTwoOverPi = 6.36619772367581382433e-01;
constexpr double kPi = 3.14159265358979311600e+00;
constexpr double kPiLow = 1.22464679914735317720e-16;
constexpr double kHalfPi = 1.57079632679489655800e+00;
constexpr double kHalfPiLow = 6.12323399573676588613e-17;
constexpr double kQuarterPi = 7.85398163397448278999e-01;

// 1 / (2k + 1) for k = 1 .. 12, the alternating series of (t - atan t) / t^3 in powers of t^2.
constexpr double kAtanTerms[] = {1.0 / 3.0,  1.0 / 5.0,  1.0 / 7.0,  1.0 / 9.0,
                                 1.0 / 11.0, 1.0 / 13.0, 1.0 / 15.0, 1.0 / 17.0,
                                 1.0 / 19.0, 1.0 / 21.0, 1.0 / 23.0, 1.0 / 25.0};

bool IsNaN(double x) { return x != x; }

// A value held as an unevaluated sum high + low with |low| <= ulp(high) / 2.
struct DoubleDouble {
  double high, low;
};

// a = high + low exactly, each with at most 26 significant bits (Veltkamp's splitting).
void Split(double a, double* high, double* low) {
  const double c = 134217729.0 * a;  // 2^27 + 1
  *high = c - (c - a);
  *low = a - *high;
}

// The product of two double-doubles to about 2^-104 (Dekker's exact product of the highs).
DoubleDouble Multiply(DoubleDouble x, DoubleDouble y) {
  const double p = x.high * y.high;
  const double magnitude = p < 0.0 ? -p : p;
  if (!(magnitude < 1e300 && magnitude > 1e-290)) return {p, 0.0};
  double xh, xl, yh, yl;
  Split(x.high, &xh, &xl);
  Split(y.high, &yh, &yl);
  const double error = ((xh * yh - p) + xh * yl + xl * yh) + xl * yl;
  const double low = error + (x.high * y.low + x.low * y.high);
  const double high = p + low;
  return {high, low - (high - p)};
}

// 2^k for -1022 <= k <= 1023, from its bits.
double PowerOfTwo(int32_t k) {
  return std::bit_cast<double>(static_cast<uint64_t>(k + 1023) << 52);
}

// x * 2^k for any k the results of Exp need, in at most three exact or once-rounded steps.
double Scale(double x, int32_t k) {
  if (k > 1023) return x * PowerOfTwo(1023) * PowerOfTwo(k - 1023);
  if (k < -1022) return x * PowerOfTwo(-1022) * PowerOfTwo(k + 1022);
  return x * PowerOfTwo(k);
}

// The nearest whole number to x, ties away from zero, for |x| < 2^62.
int64_t Nearest(double x) { return static_cast<int64_t>(x >= 0.0 ? x + 0.5 : x - 0.5); }

// sin r and cos r for |r| <= pi / 4 (a little beyond after the reduction), by their Taylor
// series to the term below 1e-19.
double SinKernel(double r) {
  const double z = r * r;
  const double p =
      -1.0 / 6.0 +
      z * (1.0 / 120.0 +
           z * (-1.0 / 5040.0 +
                z * (1.0 / 362880.0 +
                     z * (-1.0 / 39916800.0 +
                          z * (1.0 / 6227020800.0 +
                               z * (-1.0 / 1307674368000.0 + z * (1.0 / 355687428096000.0)))))));
  return r + r * z * p;
}

double CosKernel(double r) {
  const double z = r * r;
  const double p =
      1.0 / 24.0 +
      z * (-1.0 / 720.0 +
           z * (1.0 / 40320.0 +
                z * (-1.0 / 3628800.0 +
                     z * (1.0 / 479001600.0 +
                          z * (-1.0 / 87178291200.0 +
                               z * (1.0 / 20922789888000.0 + z * (-1.0 / 6402373705728000.0)))))));
  const double half = 0.5 * z;
  return (1.0 - half) + ((1.0 - (1.0 - half)) - half + z * z * p);
}

// x = k pi / 2 + r with |r| <= pi / 4 (about); returns r and k mod 4.
double ReduceByHalfPi(double x, int32_t* quadrant) {
  const double t = x * kTwoOverPi;
  double k;
  if (t > 4.0e18 || t < -4.0e18) {
    k = t;  // already a whole (even) number; the reduction is inaccurate this far out
    *quadrant = 0;
  } else {
    const int64_t n = Nearest(t);
    k = static_cast<double>(n);
    *quadrant = static_cast<int32_t>(n & 3);
  }
  return ((x - k * kHalfPi1) - k * kHalfPi2) - k * kHalfPi3;
}

// atan t for 0 <= t <= 1. Above tan(pi / 8), atan t = pi / 4 + atan((t - 1) / (t + 1)); one
// halving of the angle, tan(a / 2) = u / (1 + sqrt(1 + u^2)), then brings the argument below
// tan(pi / 16) = 0.199, where the series converges to 1e-17 in 12 terms.
double AtanUnit(double t) {
  double base = 0.0;
  if (t > 0.41421356237309503) {
    t = (t - 1.0) / (t + 1.0);
    base = kQuarterPi;
  }
  const double u = t / (1.0 + std::sqrt(1.0 + t * t));
  const double z = u * u;
  double sum = kAtanTerms[11];
  for (int k = 10; k >= 0; --k) sum = kAtanTerms[k] - z * sum;
  return base + 2.0 * (u - u * z * sum);
}

}  // namespace

double Exp(double x) {
  if (IsNaN(x)) return x;
  if (x > series::kExpOverflow) return kInfinity;
  if (x < series::kExpUnderflow) return 0.0;
  // x = k ln 2 + r, |r| <= ln 2 / 2.
  const int64_t k = Nearest(x * kInverseLn2);
  return Scale(series::ExpOfRemainder(x, static_cast<double>(k)), static_cast<int32_t>(k));
}

double Log(double x) {
  if (IsNaN(x)) return x;
  if (x < 0.0) return kNaN;
  if (x == 0.0) return -kInfinity;
  if (x == kInfinity) return x;
  uint64_t bits = std::bit_cast<uint64_t>(x);
  int32_t e = static_cast<int32_t>(bits >> 52) - 1023;
  if ((bits >> 52) == 0) {  // subnormal: scale into the normal range first
    bits = std::bit_cast<uint64_t>(x * 18014398509481984.0);  // 2^54
    e = static_cast<int32_t>(bits >> 52) - 1023 - 54;
  }
  // x = 2^e m with m in [sqrt(1/2), sqrt(2)); f = m - 1 is exact there.
  double m = std::bit_cast<double>((bits & 0x000FFFFFFFFFFFFFULL) | 0x3FF0000000000000ULL);
  if (m > 1.4142135623730951) {
    m *= 0.5;
    ++e;
  }
  return series::LogOfReduced(m - 1.0, static_cast<double>(e));
}

double Sin(double x) {
  if (IsNaN(x) || x == kInfinity || x == -kInfinity) return kNaN;
  if (x == 0.0) return x;  // keeps the sign of zero
  int32_t quadrant = 0;
  const double r = ReduceByHalfPi(x, &quadrant);
  switch (quadrant) {
    case 0: return SinKernel(r);
    case 1: return CosKernel(r);
    case 2: return -SinKernel(r);
    default: return -CosKernel(r);
  }
}

double Cos(double x) {
  if (IsNaN(x) || x == kInfinity || x == -kInfinity) return kNaN;
  int32_t quadrant = 0;
  const double r = ReduceByHalfPi(x, &quadrant);
  switch (quadrant) {
    case 0: return CosKernel(r);
    case 1: return -SinKernel(r);
    case 2: return -CosKernel(r);
    default: return SinKernel(r);
  }
}

double Atan2(double y, double x) {
  if (IsNaN(x) || IsNaN(y)) return x + y;
  const bool yNegative = std::bit_cast<uint64_t>(y) >> 63 != 0;
  const bool xNegative = std::bit_cast<uint64_t>(x) >> 63 != 0;
  const double ay = yNegative ? -y : y;
  const double ax = xNegative ? -x : x;
  double a;
  if (ay == 0.0) {
    a = xNegative ? kPi : 0.0;
  } else if (ax == 0.0) {
    a = kHalfPi;
  } else if (ax == kInfinity) {
    a = ay == kInfinity ? (xNegative ? 3.0 * kQuarterPi : kQuarterPi) : (xNegative ? kPi : 0.0);
  } else if (ay == kInfinity) {
    a = kHalfPi;
  } else {
    // The angle of (ax, ay) in [0, pi / 2], from the smaller ratio for accuracy.
    if (ay <= ax) {
      a = AtanUnit(ay / ax);
    } else {
      a = (kHalfPi - AtanUnit(ax / ay)) + kHalfPiLow;
    }
    if (xNegative) a = (kPi - a) + kPiLow;
  }
  return yNegative ? -a : a;
}

double Asin(double x) {
  if (IsNaN(x)) return x;
  if (x > 1.0 || x < -1.0) return kNaN;
  return Atan2(x, std::sqrt((1.0 - x) * (1.0 + x)));
}

double PowInteger(double base, int64_t exponent) {
  if (IsNaN(base)) return base;
  const bool invert = exponent < 0;
  uint64_t n = invert ? 0 - static_cast<uint64_t>(exponent) : static_cast<uint64_t>(exponent);
  // Repeated squaring in double-double arithmetic, so that the one rounding at the end gives
  // the correctly rounded power but in the rarest cases; a product beyond the range of the
  // splitting (or its square) falls back to plain products, which then overflow or underflow.
  DoubleDouble result{1.0, 0.0};
  DoubleDouble square{base, 0.0};
  while (n != 0) {
    if ((n & 1) != 0) result = Multiply(result, square);
    n >>= 1;
    if (n != 0) square = Multiply(square, square);
  }
  if (invert) return 1.0 / result.high;  // the quotient's one rounding
  return result.high + result.low;
}

}  // namespace dsp
