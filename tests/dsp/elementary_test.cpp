// The plug-in's own elementary functions against references summed in long double from their
// defining series, against exact values and identities, and at the special arguments.
#include "dsp/elementary.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

namespace {

constexpr long double kPiLong = 3.14159265358979323846264338327950288L;
constexpr double kInf = std::numeric_limits<double>::infinity();

// e^x for |x| <= 40: the series of e^|x| in long double, inverted for negative x.
long double ReferenceExp(long double x) {
  const long double a = x < 0 ? -x : x;
  long double term = 1.0L, sum = 1.0L;
  for (int n = 1; n < 400 && term > sum * 1e-22L; ++n) {
    term *= a / n;
    sum += term;
  }
  return x < 0 ? 1.0L / sum : sum;
}

// ln x by Newton's method on e^y = x, from a rough start.
long double ReferenceLog(long double x) {
  int e = 0;
  while (x > 2.0L) {
    x /= 2.0L;
    ++e;
  }
  while (x < 0.5L) {
    x *= 2.0L;
    --e;
  }
  long double y = x - 1.0L;
  for (int i = 0; i < 60; ++i) y -= 1.0L - x / ReferenceExp(y);
  return y + e * 0.693147180559945309417232121458176568L;
}

// sin and cos after reducing by whole turns in long double, from their series.
long double Reduced(long double x) {
  const long double turns = std::floor(x / (2 * kPiLong) + 0.5L);
  return x - turns * 2 * kPiLong;
}
long double ReferenceSin(long double x) {
  x = Reduced(x);
  long double term = x, sum = x;
  for (int n = 1; n < 60; ++n) {
    term *= -x * x / ((2 * n) * (2 * n + 1));
    sum += term;
  }
  return sum;
}
long double ReferenceCos(long double x) {
  x = Reduced(x);
  long double term = 1.0L, sum = 1.0L;
  for (int n = 1; n < 60; ++n) {
    term *= -x * x / ((2 * n - 1) * (2 * n));
    sum += term;
  }
  return sum;
}

// atan t for 0 <= t <= 1 from the series after three halvings of the angle.
long double ReferenceAtanUnit(long double t) {
  for (int i = 0; i < 3; ++i) t = t / (1.0L + std::sqrt(1.0L + t * t));
  long double term = t, sum = t;
  for (int n = 1; n < 40; ++n) {
    term *= -t * t;
    sum += term / (2 * n + 1);
  }
  return 8 * sum;
}
long double ReferenceAtan2(long double y, long double x) {
  const long double ay = std::fabs(y), ax = std::fabs(x);
  long double a = ay <= ax ? ReferenceAtanUnit(ay / ax) : kPiLong / 2 - ReferenceAtanUnit(ax / ay);
  if (x < 0) a = kPiLong - a;
  return y < 0 ? -a : a;
}

// Distance in units of the last place of the reference, with a floor for results near zero
// whose arguments carry larger absolute errors.
double Ulps(double got, long double want, double absoluteFloor = 0.0) {
  const double w = static_cast<double>(want);
  const double ulp = std::nextafter(std::fabs(w), kInf) - std::fabs(w);
  const long double error = std::fabs(static_cast<long double>(got) - want);
  if (error <= absoluteFloor) return 0.0;
  return static_cast<double>(error / ulp);
}

// A fixed spread of arguments in [low, high].
template <typename Check>
void Sweep(double low, double high, int count, Check check) {
  for (int i = 0; i <= count; ++i) check(low + (high - low) * i / count);
}

TEST(Elementary, ExpAndLogAgainstTheirSeries) {
  double worstExp = 0.0, worstLog = 0.0;
  Sweep(-40.0, 40.0, 4001,
        [&](double x) { worstExp = std::max(worstExp, Ulps(dsp::Exp(x), ReferenceExp(x))); });
  Sweep(1e-6, 1e6, 4001,
        [&](double x) { worstLog = std::max(worstLog, Ulps(dsp::Log(x), ReferenceLog(x))); });
  // Near x = 1 the reference itself is good to about 1e-19 only.
  Sweep(0.5, 2.0, 4001, [&](double x) {
    worstLog = std::max(worstLog, Ulps(dsp::Log(x), ReferenceLog(x), 2e-19));
  });
  EXPECT_LE(worstExp, 2.0);
  EXPECT_LE(worstLog, 2.0);
}

TEST(Elementary, SinCosAndAtan2AgainstTheirSeries) {
  double worstSin = 0.0, worstCos = 0.0, worstAtan = 0.0;
  Sweep(-100.0, 100.0, 8001, [&](double x) {
    worstSin = std::max(worstSin, Ulps(dsp::Sin(x), ReferenceSin(x), 1e-16));
    worstCos = std::max(worstCos, Ulps(dsp::Cos(x), ReferenceCos(x), 1e-16));
  });
  for (double y : {-3.0, -1.0, -1e-3, 1e-7, 0.4, 1.0, 2.5, 1e5}) {
    Sweep(-4.0, 4.0, 400, [&](double x) {
      if (x == 0.0) return;
      worstAtan = std::max(worstAtan, Ulps(dsp::Atan2(y, x), ReferenceAtan2(y, x)));
    });
  }
  EXPECT_LE(worstSin, 2.0);
  EXPECT_LE(worstCos, 2.0);
  EXPECT_LE(worstAtan, 4.0);
}

TEST(Elementary, ExactValuesAndIdentities) {
  EXPECT_EQ(dsp::Exp(0.0), 1.0);
  EXPECT_EQ(dsp::Log(1.0), 0.0);
  EXPECT_EQ(dsp::Log(2.0), 0.6931471805599453);
  EXPECT_EQ(dsp::Sin(0.0), 0.0);
  EXPECT_EQ(dsp::Cos(0.0), 1.0);
  EXPECT_EQ(dsp::Atan2(1.0, 1.0), 0.7853981633974483);
  EXPECT_EQ(dsp::Asin(1.0), 1.5707963267948966);
  EXPECT_NEAR(dsp::Asin(-0.5), -0.5235987755982989, 1.2e-16);
  EXPECT_NEAR(dsp::Asin(0.8660254037844386), 1.0471975511965976, 2.3e-16);
  EXPECT_EQ(dsp::PowInteger(0.5, 10), 1.0 / 1024.0);
  EXPECT_EQ(dsp::PowInteger(2.0, -3), 0.125);
  EXPECT_EQ(dsp::PowInteger(0.9985, 0), 1.0);
  // A power of two has a logarithm that is a whole multiple of ln 2, to rounding.
  for (int k = -1074; k <= 1023; k += 7) {
    const double x = std::ldexp(1.0, k);
    EXPECT_NEAR(dsp::Log(x) / 0.6931471805599453, k, 1e-12 * (std::abs(k) + 1)) << k;
  }
  Sweep(-700.0, 700.0, 1001,
        [](double x) { EXPECT_NEAR(dsp::Log(dsp::Exp(x)), x, 1e-13 * (1 + std::fabs(x))); });
  Sweep(-7.0, 7.0, 1001, [](double x) {
    const double s = dsp::Sin(x), c = dsp::Cos(x);
    EXPECT_NEAR(s * s + c * c, 1.0, 4e-16);
    EXPECT_NEAR(dsp::Atan2(s, c), Reduced(x), 2e-15);
  });
  double previous = dsp::Asin(-1.0);
  Sweep(-1.0, 1.0, 2001, [&](double x) {
    EXPECT_GE(dsp::Asin(x), previous);  // increasing
    previous = dsp::Asin(x);
    EXPECT_NEAR(dsp::Sin(dsp::Asin(x)), x, 4e-16);
  });
  EXPECT_NEAR(dsp::PowInteger(0.9985, 1000), dsp::Exp(1000 * dsp::Log(0.9985)), 1e-14);
}

// The powers of the cepstral window of the longest usual blocks: within 0.52 units in the last
// place of the running product in long double (itself off by about 0.01 of one after a
// thousand steps), so rounded once but where the exact power lies next to a tie.
TEST(Elementary, WholePowersAreRoundedOnce) {
  long double power = 1.0L;
  for (int n = 0; n <= 1024; ++n) {
    ASSERT_LE(Ulps(dsp::PowInteger(0.9985, n), power), 0.52) << n;
    power *= static_cast<long double>(0.9985);  // the double the plug-in raises
  }
  EXPECT_EQ(dsp::PowInteger(3.0, 40), 12157665459056928801.0);
  EXPECT_EQ(dsp::PowInteger(10.0, 400), kInf);
  EXPECT_EQ(dsp::PowInteger(10.0, -400), 0.0);
}

TEST(Elementary, SpecialArguments) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double pi = 3.141592653589793;
  EXPECT_EQ(dsp::Exp(1000.0), kInf);
  EXPECT_EQ(dsp::Exp(-1000.0), 0.0);
  EXPECT_EQ(dsp::Exp(-kInf), 0.0);
  EXPECT_GT(dsp::Exp(-744.0), 0.0);  // subnormal results
  EXPECT_EQ(dsp::Exp(709.0) / dsp::Exp(708.0) > 2.7, true);
  EXPECT_TRUE(std::isnan(dsp::Exp(nan)));
  EXPECT_EQ(dsp::Log(0.0), -kInf);
  EXPECT_EQ(dsp::Log(kInf), kInf);
  EXPECT_TRUE(std::isnan(dsp::Log(-1.0)));
  EXPECT_NEAR(dsp::Log(4.9406564584124654e-324), -744.4400719213812, 1e-12);
  EXPECT_TRUE(std::isnan(dsp::Sin(kInf)));
  EXPECT_TRUE(std::isnan(dsp::Cos(-kInf)));
  EXPECT_TRUE(std::signbit(dsp::Sin(-0.0)));
  EXPECT_TRUE(std::isnan(dsp::Asin(1.5)));
  struct Case {
    double y, x, want;
  };
  for (const Case c :
       {Case{0.0, 1.0, 0.0}, Case{0.0, -1.0, pi}, Case{-0.0, -1.0, -pi}, Case{0.0, -0.0, pi},
        Case{2.0, 0.0, pi / 2}, Case{-2.0, 0.0, -pi / 2}, Case{1.0, kInf, 0.0},
        Case{1.0, -kInf, pi}, Case{kInf, 1.0, pi / 2}, Case{kInf, kInf, pi / 4},
        Case{-kInf, -kInf, -3 * pi / 4}, Case{1e-300, -1e300, pi}, Case{-1e300, 1e-300, -pi / 2}}) {
    EXPECT_EQ(dsp::Atan2(c.y, c.x), c.want) << c.y << " " << c.x;
  }
  EXPECT_TRUE(std::signbit(dsp::Atan2(-0.0, 1.0)));
  EXPECT_TRUE(std::isnan(dsp::Atan2(nan, 1.0)));
}

}  // namespace
