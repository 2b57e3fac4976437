#include "engine/cholesky_determinant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

using Matrix = std::vector<double>;

// Determinant by Gaussian elimination with partial pivoting, in long double.
long double ReferenceDeterminant(const Matrix& m, int n) {
  std::vector<long double> a(m.begin(), m.end());
  long double det = 1.0L;
  for (int c = 0; c < n; ++c) {
    int pivot = c;
    for (int r = c + 1; r < n; ++r) {
      if (std::fabs(a[r * n + c]) > std::fabs(a[pivot * n + c])) pivot = r;
    }
    if (pivot != c) {
      for (int k = 0; k < n; ++k) std::swap(a[c * n + k], a[pivot * n + k]);
      det = -det;
    }
    det *= a[c * n + c];
    for (int r = c + 1; r < n; ++r) {
      const long double f = a[r * n + c] / a[c * n + c];
      for (int k = c; k < n; ++k) a[r * n + k] -= f * a[c * n + k];
    }
  }
  return det;
}

// A random symmetric positive definite matrix G G^T / n + I / 4, full.
Matrix RandomSpd(int n, uint32_t seed) {
  std::mt19937 gen(seed);
  std::normal_distribution<double> normal;
  Matrix g(n * n), a(n * n, 0.0);
  for (double& v : g) v = normal(gen);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      double t = i == j ? 0.25 : 0.0;
      for (int k = 0; k < n; ++k) t += g[i * n + k] * g[j * n + k] / n;
      a[i * n + j] = t;
    }
  }
  return a;
}

constexpr double kSentinel = -12345.0;

}  // namespace

TEST(CholeskyDeterminant, OneByOne) {
  Matrix a = {4.0};
  EXPECT_EQ(CholeskyDeterminant(a.data(), 1, 0, nullptr), 4.0);
  EXPECT_EQ(a[0], 2.0);  // the factor

  a = {4.0};
  Matrix b = {kSentinel};
  EXPECT_EQ(CholeskyDeterminant(a.data(), 1, kCholeskyWithInverse, b.data()), 4.0);
  EXPECT_EQ(b[0], 0.5);
  EXPECT_EQ(a[0], 0.25);
}

TEST(CholeskyDeterminant, TwoByTwo) {
  const double r2 = std::sqrt(2.0);
  // Determinant only: A holds U, lower triangle cleared.
  Matrix a = {4.0, 2.0, 2.0, 3.0};
  EXPECT_DOUBLE_EQ(CholeskyDeterminant(a.data(), 2, 0, nullptr), 8.0);
  EXPECT_EQ(a[0], 2.0);
  EXPECT_EQ(a[1], 1.0);
  EXPECT_EQ(a[2], 0.0);
  EXPECT_DOUBLE_EQ(a[3], r2);

  // With the inverse: B = U^-1, A = A^-1.
  a = {4.0, 2.0, 2.0, 3.0};
  Matrix b(4, kSentinel);
  EXPECT_DOUBLE_EQ(CholeskyDeterminant(a.data(), 2, kCholeskyWithInverse, b.data()), 8.0);
  EXPECT_EQ(b[0], 0.5);
  EXPECT_DOUBLE_EQ(b[1], -0.5 / r2);
  EXPECT_EQ(b[2], 0.0);
  EXPECT_DOUBLE_EQ(b[3], 1.0 / r2);
  const Matrix inverse = {0.375, -0.25, -0.25, 0.5};
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(a[k], inverse[k], 1e-15) << k;

  // A mode other than 1 leaves B alone even when it is given.
  a = {4.0, 2.0, 2.0, 3.0};
  b.assign(4, kSentinel);
  EXPECT_DOUBLE_EQ(CholeskyDeterminant(a.data(), 2, 2, b.data()), 8.0);
  for (double v : b) EXPECT_EQ(v, kSentinel);
}

TEST(CholeskyDeterminant, ReadsOnlyTheLowerTriangle) {
  Matrix a = {4.0, 99.0, 2.0, 3.0};
  EXPECT_DOUBLE_EQ(CholeskyDeterminant(a.data(), 2, 0, nullptr), 8.0);
  EXPECT_EQ(a[1], 1.0);
}

TEST(CholeskyDeterminant, StopsAtTheFirstPivotThatIsNotPositive) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    Matrix input;
    Matrix after;  // A when the call returns 0
  };
  const std::vector<Case> cases = {
      // All zeros: fails at row 0, nothing written.
      {{0.0, 0.0, 0.0, 0.0}, {0.0, 0.0, 0.0, 0.0}},
      // All ones: row 0 is factored (U00 = 1, U01 = 1), then s = 0 at row 1.
      {{1.0, 1.0, 1.0, 1.0}, {1.0, 1.0, 1.0, 1.0}},
      // Indefinite: s = 1 - 4 < 0 at row 1.
      {{1.0, 5.0, 2.0, 1.0}, {1.0, 2.0, 2.0, 1.0}},
      // Not a number on the diagonal.
      {{nan, 0.0, 0.0, 1.0}, {nan, 0.0, 0.0, 1.0}},
      // Negative first pivot.
      {{-1.0, 0.0, 0.0, 1.0}, {-1.0, 0.0, 0.0, 1.0}},
  };
  for (size_t c = 0; c < cases.size(); ++c) {
    for (int mode : {0, kCholeskyWithInverse}) {
      Matrix a = cases[c].input;
      Matrix b(4, kSentinel);
      EXPECT_EQ(CholeskyDeterminant(a.data(), 2, mode, b.data()), 0.0) << c;
      for (int k = 0; k < 4; ++k) {
        if (std::isnan(cases[c].after[k])) {
          EXPECT_TRUE(std::isnan(a[k])) << c << " " << k;
        } else {
          EXPECT_EQ(a[k], cases[c].after[k]) << c << " " << k;
        }
      }
      for (double v : b) EXPECT_EQ(v, kSentinel) << c;
    }
  }
}

TEST(CholeskyDeterminant, EmptyOrderIsOne) {
  Matrix a = {kSentinel};
  for (int n : {0, -3}) {
    EXPECT_EQ(CholeskyDeterminant(a.data(), n, kCholeskyWithInverse, a.data()), 1.0);
    EXPECT_EQ(a[0], kSentinel);
  }
}

TEST(CholeskyDeterminant, RandomMatricesAgainstLongDouble) {
  for (int n : {1, 2, 3, 4, 5, 8, 13, 16, 24}) {
    const Matrix original = RandomSpd(n, 100 + n);
    Matrix a = original;
    Matrix b(n * n, kSentinel);
    const double det = CholeskyDeterminant(a.data(), n, kCholeskyWithInverse, b.data());
    const long double reference = ReferenceDeterminant(original, n);
    // Each of the n pivots carries a few roundings; the determinant their product.
    EXPECT_NEAR(det / static_cast<double>(reference), 1.0, 64 * n * 2.2e-16) << n;

    // B is upper triangular, A is symmetric and is the inverse of the original.
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < i; ++j) {
        EXPECT_EQ(b[i * n + j], 0.0);
        EXPECT_EQ(a[i * n + j], a[j * n + i]);
      }
    }
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        long double t = 0.0L;
        for (int k = 0; k < n; ++k)
          t += static_cast<long double>(original[i * n + k]) * a[k * n + j];
        // The matrices are well conditioned (smallest eigenvalue at least 1/4).
        EXPECT_NEAR(static_cast<double>(t), i == j ? 1.0 : 0.0, 1e-12) << n << " " << i << " " << j;
      }
    }
  }
}
