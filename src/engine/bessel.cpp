/*
 * Evaluates the modified Bessel functions by polynomials for orders 0 and 1 and climbs to higher
 * orders of K by recurrence. Each polynomial pair splits the argument range, with a power series
 * near zero and an exponential form beyond. The K helpers take the logarithm from outside, so the
 * plain functions and the scaled one share them. The scaled version carries part of its result as
 * a separate logarithm, and callers must combine the two.
 */
#include "engine/bessel.h"

#include <cmath>

#include "dsp/elementary.h"

namespace {

// Size at which BesselKnScaled renormalises. From at most 1e100 one step grows by at most
// 1 + n * 2 / x, which keeps the next term finite for n up to 1000 and x down to 1e-200.
constexpr double kRescaleThreshold = 1e100;

// K0 and K1 with ln(x / 2) given, which only their small-argument forms use.
double BesselK0GivenLog(double x, double logHalfX) {
  // At x = 2 the logarithm is 0 and y is 1, the upper end of the series' range. Above 2, logHalfX
  // is ignored and y = 2 / x stays below 1.
  if (x <= 2.0) {
    const double y = x * x / 4.0;
    return -logHalfX * BesselI0(x) +
           (-0.57721566 +
            y * (0.42278420 +
                 y * (0.23069756 +
                      y * (0.03488590 + y * (0.00262698 + y * (0.00010750 + y * 0.00000740))))));
  }
  const double y = 2.0 / x;
  return (dsp::Exp(-x) / std::sqrt(x)) *
         (1.25331414 +
          y * (-0.07832358 +
               y * (0.02189568 +
                    y * (-0.01062446 + y * (0.00587872 + y * (-0.00251540 + y * 0.00053208))))));
}

double BesselK1GivenLog(double x, double logHalfX) {
  if (x <= 2.0) {
    const double y = x * x / 4.0;
    // The 1 / x term dominates near zero: x = 0.01 gives about 100. The log term has the opposite
    // sign to the one in K0.
    return logHalfX * BesselI1(x) +
           (1.0 / x) *
               (1.0 + y * (0.15443144 +
                           y * (-0.67278579 +
                                y * (-0.18156897 +
                                     y * (-0.01919402 + y * (-0.00110404 + y * -0.00004686))))));
  }
  const double y = 2.0 / x;
  return (dsp::Exp(-x) / std::sqrt(x)) *
         (1.25331414 +
          y * (0.23498619 +
               y * (-0.03655620 +
                    y * (0.01504268 + y * (-0.00780353 + y * (0.00325614 + y * -0.00068245))))));
}

}  // namespace

double BesselI0(double x) {
  const double ax = std::fabs(x);
  if (ax < 3.75) {
    const double t = (x / 3.75) * (x / 3.75);
    return 1.0 + t * (3.5156229 +
                      t * (3.0899424 +
                           t * (1.2067492 + t * (0.2659732 + t * (0.0360768 + t * 0.0045813)))));
  }
  // Uses ax because the square root of a negative x would be NaN; the small form squares x and
  // needs no such care.
  const double t = 3.75 / ax;
  return (dsp::Exp(ax) / std::sqrt(ax)) *
         (0.39894228 +
          t * (0.01328592 +
               t * (0.00225319 +
                    t * (-0.00157565 +
                         t * (0.00916281 +
                              t * (-0.02057706 +
                                   t * (0.02635537 + t * (-0.01647633 + t * 0.00392377))))))));
}

double BesselI1(double x) {
  const double ax = std::fabs(x);
  double result;
  if (ax < 3.75) {
    const double t = (x / 3.75) * (x / 3.75);
    result =
        ax *
        (0.5 + t * (0.87890594 +
                    t * (0.51498869 +
                         t * (0.15084934 + t * (0.02658733 + t * (0.00301532 + t * 0.00032411))))));
  } else {
    const double t = 3.75 / ax;
    result = (dsp::Exp(ax) / std::sqrt(ax)) *
             (0.39894228 +
              t * (-0.03988024 +
                   t * (-0.00362018 +
                        t * (0.00163801 +
                             t * (-0.01031555 +
                                  t * (0.02282967 +
                                       t * (-0.02895312 + t * (0.01787654 + t * -0.00420059))))))));
  }
  // The value was formed for |x|, so the sign is restored here to keep the function odd.
  return x < 0.0 ? -result : result;
}

// The test must match the one in BesselK0GivenLog, boundary included: the 0.0 passed above 2 is a
// filler that the large form never reads.
double BesselK0(double x) { return BesselK0GivenLog(x, x <= 2.0 ? dsp::Log(x / 2.0) : 0.0); }

double BesselK1(double x) { return BesselK1GivenLog(x, x <= 2.0 ? dsp::Log(x / 2.0) : 0.0); }

double BesselKn(int32_t n, double x) {
  if (n == 0) return BesselK0(x);
  if (n == 1) return BesselK1(x);
  const double twoOverX = 2.0 / x;
  double previous = BesselK0(x);
  double current = BesselK1(x);
  // Applies K(j+1) = K(j-1) + (2j / x) K(j). After step j, current holds order j + 1, so n = 3
  // takes two steps. Going upwards is stable because K grows with the order.
  for (int32_t j = 1; j < n; ++j) {
    const double next = previous + j * twoOverX * current;
    previous = current;
    current = next;
  }
  return current;
}

double BesselKnScaled(int32_t n, double x, double logHalfX, double* logScale) {
  *logScale = 0.0;
  if (n == 0) return BesselK0GivenLog(x, logHalfX);
  if (n == 1) return BesselK1GivenLog(x, logHalfX);
  const double twoOverX = 2.0 / x;
  double previous = BesselK0GivenLog(x, logHalfX);
  double current = BesselK1GivenLog(x, logHalfX);
  for (int32_t j = 1; j < n; ++j) {
    // The recurrence is linear, so both terms may share a factor kept aside as a logarithm.
    // Renormalising before each step keeps j * (2 / x) * current finite for any order.
    if (current > kRescaleThreshold) {
      *logScale += dsp::Log(current);
      // previous must be divided before current is reset, or the ratio between the two terms is
      // lost. With 1e98 and 1e102 they become 1e-4 and 1, and ln(1e102) joins logScale.
      previous /= current;
      current = 1.0;
    }
    const double next = previous + j * twoOverX * current;
    previous = current;
    current = next;
  }
  // Nothing is renormalised after the last step, so the result itself may exceed the threshold
  // while staying finite.
  return current;
}
