#include "engine/spatial_correlation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/cholesky_determinant.h"
#include "engine/spectral_whitening.h"

namespace {
using Matrix = std::vector<double>;
constexpr double kSentinel = -12345.0;
}  // namespace

TEST(SpatialCorrelation, UpdateIsAnExponentiallyWeightedSumOnTheUpperTriangle) {
  const int m = 3;
  const double lambda = 0.5;
  Matrix s(9, 0.0);
  for (int a = 1; a < m; ++a) {
    for (int b = 0; b < a; ++b) s[a * m + b] = kSentinel;
  }
  const double x1[] = {1.0, 2.0, -1.0};
  const double x2[] = {3.0, 0.0, 2.0};
  Matrix r(9, kSentinel);
  UpdateCorrelationMatrix(x1, m, lambda, r.data(), s.data());
  UpdateCorrelationMatrix(x2, m, lambda, r.data(), s.data());
  for (int a = 0; a < m; ++a) {
    for (int b = 0; b < m; ++b) {
      // The newest product with weight 1, the one before it with weight lambda, in both
      // matrices; the strict lower triangles untouched.
      const double expected = b < a ? kSentinel : x2[a] * x2[b] + lambda * x1[a] * x1[b];
      EXPECT_EQ(s[a * m + b], expected) << a << b;
      EXPECT_EQ(r[a * m + b], expected) << a << b;
    }
  }
  // One array may serve as both.
  Matrix one(9, 0.0);
  UpdateCorrelationMatrix(x1, m, lambda, one.data(), one.data());
  UpdateCorrelationMatrix(x2, m, lambda, one.data(), one.data());
  for (int a = 0; a < m; ++a) {
    for (int b = a; b < m; ++b) EXPECT_EQ(one[a * m + b], s[a * m + b]);
  }
}

TEST(SpatialCorrelation, NormalisedFormOfTwoMicrophones) {
  struct Case {
    Matrix r;
    double coefficient, determinant;
  };
  for (const Case& c : {Case{{4.0, 2.0, kSentinel, 1.0}, 1.0, 0.0},     // g = 2, fully correlated
                        Case{{4.0, 1.0, kSentinel, 1.0}, 0.5, 0.75},    // 1 - r^2
                        Case{{0.0, 0.0, kSentinel, 0.0}, 0.0, 1.0}}) {  // no power: identity
    Matrix rho(4, kSentinel);
    NormaliseCorrelationMatrix(c.r.data(), 2, rho.data());
    EXPECT_EQ(rho[0], 1.0);
    EXPECT_EQ(rho[3], 1.0);
    EXPECT_EQ(rho[1], c.coefficient);
    EXPECT_EQ(rho[2], c.coefficient);
    EXPECT_DOUBLE_EQ(CholeskyDeterminant(rho.data(), 2, 0, nullptr), c.determinant);
  }
  // The matrix of zeros itself is not positive definite; its normalised form is.
  Matrix zeros(4, 0.0);
  EXPECT_EQ(CholeskyDeterminant(zeros.data(), 2, 0, nullptr), 0.0);
}

TEST(SpatialCorrelation, SilentMicrophoneDropsOutOfTheNormalisedDeterminant) {
  // Microphones 0 and 2 partly correlated, microphone 1 silent since the last reset.
  const Matrix r = {4.0, 0.0, 3.0, kSentinel, 0.0, 0.0, kSentinel, kSentinel, 9.0};
  Matrix rho(9, kSentinel);
  NormaliseCorrelationMatrix(r.data(), 3, rho.data());
  const Matrix expected = {1.0, 0.0, 0.5, 0.0, 1.0, 0.0, 0.5, 0.0, 1.0};
  for (int k = 0; k < 9; ++k) EXPECT_EQ(rho[k], expected[k]) << k;
  EXPECT_DOUBLE_EQ(CholeskyDeterminant(rho.data(), 3, 0, nullptr), 0.75);
}

TEST(SpatialCorrelation, MirrorFillsTheLowerTriangle) {
  Matrix r = {1.0, 2.0, 3.0, kSentinel, 4.0, 5.0, kSentinel, kSentinel, 6.0};
  MirrorUpperTriangle(r.data(), 3);
  const Matrix expected = {1.0, 2.0, 3.0, 2.0, 4.0, 5.0, 3.0, 5.0, 6.0};
  for (int k = 0; k < 9; ++k) EXPECT_EQ(r[k], expected[k]) << k;
}

TEST(SpectralWhitening, EveryBinToUnitMagnitudeExceptSilentOnes) {
  // n = 8: DC, bins 1..3 as (re, im), Nyquist.
  Matrix spectrum = {5.0, 3.0, -4.0, 0.0, 0.0, -2.0, 0.0, -7.0};
  WhitenPackedSpectrum(spectrum.data(), 8);
  const Matrix expected = {1.0, 0.6, -0.8, 0.0, 0.0, -1.0, 0.0, 1.0};
  for (int k = 0; k < 8; ++k) EXPECT_DOUBLE_EQ(spectrum[k], expected[k]) << k;
}
