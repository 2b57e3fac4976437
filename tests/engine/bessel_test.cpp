#include "engine/bessel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

// Independent references in long double. I_n by its power series (all terms positive, so no
// cancellation); K_n by the integral of exp(-x cosh t) cosh(n t) over t >= 0, summed by the
// trapezoid rule, whose error for this analytic, doubly decaying integrand is about
// exp(-pi^2 / h), far below double precision at h = 1/64.
long double SeriesI(int n, long double x) {
  const long double y = x * x / 4.0L;
  long double term = std::pow(x / 2.0L, static_cast<long double>(n)) / std::tgamma(n + 1.0L);
  long double sum = term;
  for (int k = 1; k < 400; ++k) {
    term *= y / (static_cast<long double>(k) * (k + n));
    sum += term;
    if (term < sum * 1e-22L) break;
  }
  return sum;
}

long double IntegralK(int n, long double x) {
  const long double h = 1.0L / 64.0L;
  long double sum = 0.5L * std::exp(-x);
  for (int k = 1; k < 200000; ++k) {
    const long double t = k * h;
    const long double f =
        std::exp(-x * std::cosh(t) + n * t) * 0.5L * (1.0L + std::exp(-2.0L * n * t));
    sum += f;
    if (t > 1.0L && f < sum * 1e-24L) break;
  }
  return sum * h;
}

std::vector<double> Grid(double from, double to, int count) {
  std::vector<double> xs;
  for (int i = 0; i <= count; ++i) xs.push_back(from + (to - from) * i / count);
  return xs;
}

// Each approximation formula bounds the error of a particular form of its function (the
// function itself, or a scaled version of it); the test checks that form against the reference
// with the formula's stated bound, plus room for double rounding.
struct Formula {
  const char* name;
  std::function<double(double)> measured;             // the form of the routine under test
  std::function<long double(long double)> reference;  // the same form of the reference
  double bound;
  std::vector<double> xs;
  // The small-argument K forms are exact to their bound given the exact I; the routine uses the
  // I polynomial instead, whose error enters multiplied by the logarithm term.
  std::function<double(double)> inheritedError = [](double) { return 0.0; };
};

double I0Error(double x) { return std::fabs(BesselI0(x) - static_cast<double>(SeriesI(0, x))); }
double I1Error(double x) { return std::fabs(BesselI1(x) - static_cast<double>(SeriesI(1, x))); }

}  // namespace

TEST(Bessel, EachFormulaMeetsItsStatedAccuracy) {
  const std::vector<Formula> formulas = {
      {"9.8.1 I0", [](double x) { return BesselI0(x); },
       [](long double x) { return SeriesI(0, x); }, 1.6e-7, Grid(-3.74, 3.74, 200)},
      {"9.8.2 I0", [](double x) { return std::sqrt(x) * std::exp(-x) * BesselI0(x); },
       [](long double x) { return std::sqrt(x) * std::exp(-x) * SeriesI(0, x); }, 1.9e-7,
       Grid(3.75, 60.0, 200)},
      {"9.8.3 I1", [](double x) { return BesselI1(x) / x; },
       [](long double x) { return SeriesI(1, x) / x; }, 8e-9, Grid(0.01, 3.74, 200)},
      {"9.8.4 I1", [](double x) { return std::sqrt(x) * std::exp(-x) * BesselI1(x); },
       [](long double x) { return std::sqrt(x) * std::exp(-x) * SeriesI(1, x); }, 2.2e-7,
       Grid(3.75, 60.0, 200)},
      {"9.8.5 K0", [](double x) { return BesselK0(x); },
       [](long double x) { return IntegralK(0, x); }, 1e-8, Grid(0.001, 2.0, 200),
       [](double x) { return std::fabs(std::log(x / 2)) * I0Error(x); }},
      {"9.8.6 K0", [](double x) { return std::sqrt(x) * std::exp(x) * BesselK0(x); },
       [](long double x) { return std::sqrt(x) * std::exp(x) * IntegralK(0, x); }, 1.9e-7,
       Grid(2.0001, 60.0, 200)},
      {"9.8.7 K1", [](double x) { return x * BesselK1(x); },
       [](long double x) { return x * IntegralK(1, x); }, 8e-9, Grid(0.001, 2.0, 200),
       [](double x) { return std::fabs(x * std::log(x / 2)) * I1Error(x); }},
      {"9.8.8 K1", [](double x) { return std::sqrt(x) * std::exp(x) * BesselK1(x); },
       [](long double x) { return std::sqrt(x) * std::exp(x) * IntegralK(1, x); }, 2.2e-7,
       Grid(2.0001, 60.0, 200)},
  };
  for (const Formula& f : formulas) {
    double worst = 0.0;
    for (double x : f.xs) {
      const double error = std::fabs(f.measured(x) - static_cast<double>(f.reference(x)));
      worst = std::fmax(worst, error);
      EXPECT_LT(error, f.bound + f.inheritedError(x) + 1e-12) << f.name << " at x = " << x;
    }
    // The bound is stated tightly: the approximation uses most of it somewhere on the grid.
    EXPECT_GT(worst, f.bound / 20) << f.name;
  }
}

TEST(Bessel, SymmetryOfTheFirstKind) {
  for (double x : {0.3, 2.0, 3.75, 7.5, 20.0}) {
    EXPECT_EQ(BesselI0(-x), BesselI0(x)) << x;
    EXPECT_EQ(BesselI1(-x), -BesselI1(x)) << x;
  }
  EXPECT_EQ(BesselI0(0.0), 1.0);
  EXPECT_EQ(BesselI1(0.0), 0.0);
}

TEST(Bessel, HigherOrdersFollowTheRecurrence) {
  // The upward recurrence of K is a positive combination of K0 and K1, so K_n keeps their
  // relative accuracy: at most the larger stated bound over the smallest value of the bounded
  // form, 2.2e-7 / 1.25 from 9.8.8, about 1.8e-7.
  struct Case {
    int n;
    double x;
  };
  for (Case c : {Case{0, 0.5}, Case{1, 0.5}, Case{2, 0.1}, Case{2, 2.0}, Case{3, 1.0}, Case{3, 2.5},
                 Case{5, 0.7}, Case{7, 4.0}, Case{7, 30.0}, Case{12, 3.0}}) {
    const double reference = static_cast<double>(IntegralK(c.n, c.x));
    EXPECT_NEAR(BesselKn(c.n, c.x) / reference, 1.0, 1.8e-7) << c.n << " " << c.x;
  }
  // Order 2 written out.
  for (double x : {0.25, 2.0, 9.0}) {
    EXPECT_DOUBLE_EQ(BesselKn(2, x), BesselK0(x) + (2.0 / x) * BesselK1(x)) << x;
  }
}

TEST(Bessel, ScaledRecurrenceStaysFiniteWhereThePlainOneOverflows) {
  struct Case {
    int n;
    double x;
    bool rescaled, plainOverflows;
  };
  for (Case c :
       {Case{3, 1.5, false, false}, Case{7, 0.01, false, false}, Case{60, 1e-3, true, false},
        Case{100, 1e-3, true, true}, Case{249, 1e-2, true, true}, Case{249, 1e-150, true, true}}) {
    double logScale = 0.0;
    const double scaled = BesselKnScaled(c.n, c.x, std::log(c.x / 2), &logScale);
    ASSERT_GT(scaled, 0.0);
    ASSERT_TRUE(std::isfinite(scaled) && std::isfinite(logScale));
    EXPECT_EQ(logScale != 0.0, c.rescaled) << c.n << " " << c.x;
    const double plain = BesselKn(c.n, c.x);
    EXPECT_EQ(std::isinf(plain), c.plainOverflows) << c.n << " " << c.x;
    if (!c.rescaled) {
      EXPECT_EQ(scaled, plain);
    }
    if (!c.plainOverflows) {
      EXPECT_NEAR(std::log(scaled) + logScale, std::log(plain), 1e-12 * std::log(plain));
    }
    if (c.x >= 1e-3) {
      // ln K_n to the relative accuracy of K0 and K1 (see above).
      const double reference = static_cast<double>(std::log(IntegralK(c.n, c.x)));
      EXPECT_NEAR(std::log(scaled) + logScale, reference, 2e-7 + 1e-15 * std::fabs(reference))
          << c.n << " " << c.x;
    }
  }
  // Far out both K0 and K1 underflow, and so does every order.
  double logScale = 1.0;
  EXPECT_EQ(BesselKnScaled(4, 800.0, std::log(400.0), &logScale), 0.0);
  EXPECT_EQ(logScale, 0.0);
}
