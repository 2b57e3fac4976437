#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "config/geometry.h"
#include "engine/coefficient_score.h"
#include "engine/entropy_score.h"
#include "engine/lag_kernel.h"
#include "engine/spatial_correlation.h"
#include "matrix_score_reference.h"

namespace {

using Vector = std::vector<double>;

// A stream of aligned sample vectors: one common source seen by every microphone with its own
// gain, plus independent noise of the given level; microphone `silent` (if any) stays at 0.
class AlignedStream {
 public:
  AlignedStream(int32_t mics, double noiseLevel, int32_t silentMic = -1)
      : m(mics), noise(noiseLevel), silent(silentMic) {}
  Vector Next() {
    const double common = normal(gen);
    Vector x(m);
    for (int32_t a = 0; a < m; ++a)
      x[a] = a == silent ? 0.0 : (1.0 + 0.1 * a) * common + noise * normal(gen);
    return x;
  }

 private:
  int32_t m;
  double noise;
  int32_t silent;
  std::mt19937 gen{7};
  std::normal_distribution<double> normal;
};

EntropyModel ModelFor(int32_t m, double smoothing) {
  return EntropyModel{(2 - m) / 2, LogEntropyConstant(EntropyConstantFor(m), m), smoothing};
}

}  // namespace

TEST(CoefficientScore, MatchesTheNormalisedFormAndItsDeterminant) {
  struct Case {
    int32_t m;
    double noise;
    int32_t silent;
  };
  for (Case c : {Case{2, 0.3, -1}, Case{3, 0.5, -1}, Case{4, 0.2, -1}, Case{4, 0.5, 2},
                 Case{8, 1.0, -1}, Case{8, 1.0, 0}, Case{16, 2.0, -1}, Case{16, 2.0, 15}}) {
    AlignedStream stream{c.m, c.noise, c.silent};
    Vector s(c.m * c.m, 0.0), work(c.m * c.m);
    for (int step = 0; step < 200; ++step) {
      UpdateCorrelationMatrix(stream.Next().data(), c.m, 0.95, s.data(), s.data());
      const double expected = reference::CoefficientDeterminant(s, c.m);
      const double fast = NormalisedDeterminant(s.data(), c.m, work.data());
      // Both factor the same matrix up to a diagonal scaling: a few roundings per pivot,
      // relative to the determinant, or to 1 where it is near 0.
      EXPECT_NEAR(fast, expected, 1e-12 * c.m) << c.m << " step " << step;
      ASSERT_GE(expected, 0.0);
    }
  }
}

TEST(CoefficientScore, SingularAndEmptyMatrices) {
  struct Case {
    Vector r;
    int32_t m;
    double det;
  };
  for (const Case& c : {Case{{4.0, 2.0, 0.0, 1.0}, 2, 0.0},   // fully correlated
                        Case{{4.0, 1.0, 0.0, 1.0}, 2, 0.75},  // 1 - r^2
                        Case{Vector(9, 0.0), 3, 1.0},         // no power anywhere: identity
                        Case{Vector(9, 1.0), 3, 0.0}}) {      // all ones: singular at row 1
    Vector work(c.m * c.m);
    EXPECT_DOUBLE_EQ(NormalisedDeterminant(c.r.data(), c.m, work.data()), c.det);
    EXPECT_DOUBLE_EQ(reference::CoefficientDeterminant(c.r, c.m), c.det);
  }
}

TEST(EntropyScore, MatchesTheTranscribedStepOverARun) {
  struct Case {
    int32_t m;
    double noise;
    double smoothing;
  };
  for (Case c : {Case{2, 0.3, 0.95}, Case{3, 0.5, 0.9}, Case{4, 0.2, 0.95}, Case{5, 0.5, 0.5},
                 Case{6, 1.0, 0.95}, Case{8, 1.0, 0.99}, Case{16, 2.0, 0.95}}) {
    const EntropyModel model = ModelFor(c.m, c.smoothing);
    AlignedStream stream{c.m, c.noise};
    Vector s(c.m * c.m, 0.0), factor(c.m * c.m), rowSums(c.m);
    double lq = 0.0, lb = 0.0, refLq = 0.0, refLb = 0.0;
    int contributed = 0;
    for (int step = 0; step < 300; ++step) {
      const Vector x = stream.Next();
      UpdateCorrelationMatrix(x.data(), c.m, c.smoothing, s.data(), s.data());
      double value = 0.0, expected = 0.0;
      const bool ok = EntropySample(s.data(), x.data(), c.m, model, &lq, &lb, factor.data(),
                                    rowSums.data(), &value);
      const bool refOk = reference::EntropySample(s, x, c.m, model, &refLq, &refLb, &expected);
      // Before m samples the matrix is singular, and which side of 0 its last pivot falls
      // is a matter of rounding; from then on both must agree.
      if (step < c.m) {
        lq = refLq;
        lb = refLb;
        continue;
      }
      ASSERT_EQ(ok, refOk) << c.m << " step " << step;
      contributed += ok;
      if (!ok) continue;
      // The row sums come from a different but equally stable evaluation of the same inverse;
      // the terms are logarithms of order 10 to 100.
      EXPECT_NEAR(value, expected, 1e-8 * (1.0 + std::fabs(expected))) << c.m << " step " << step;
      EXPECT_NEAR(lq, refLq, 1e-8 * (1.0 + std::fabs(refLq)));
      EXPECT_NEAR(lb, refLb, 1e-8 * (1.0 + std::fabs(refLb)));
    }
    EXPECT_EQ(contributed, 300 - c.m) << c.m;
  }
}

TEST(EntropyScore, EdgeCasesOfTheSteps) {
  const int32_t m = 2;
  const EntropyModel model = ModelFor(m, 0.9);
  Vector factor(4), rowSums(2);
  double value = 0.0;

  // A silent microphone: zero on the diagonal, not positive definite, nothing changes.
  {
    const Vector s = {2.0, 0.0, 0.0, 0.0};
    const Vector x = {1.0, 0.0};
    double lq = 3.0, lb = 4.0;
    EXPECT_FALSE(EntropySample(s.data(), x.data(), m, model, &lq, &lb, factor.data(),
                               rowSums.data(), &value));
    EXPECT_EQ(lq, 3.0);
    EXPECT_EQ(lb, 4.0);
  }
  // An aligned vector of zeros at a positive definite covariance: q = 0, the value is
  // 0.5 ln(C0 det) and neither state moves.
  {
    const Vector s = {2.0, 1.0, 0.0, 3.0};  // det 5
    const Vector x = {0.0, 0.0};
    double lq = 3.0, lb = 4.0;
    ASSERT_TRUE(EntropySample(s.data(), x.data(), m, model, &lq, &lb, factor.data(), rowSums.data(),
                              &value));
    EXPECT_NEAR(value, 0.5 * std::log(EntropyConstantFor(2) * 5.0), 1e-14);
    EXPECT_EQ(lq, 3.0);
    EXPECT_EQ(lb, 4.0);
  }
  // A last pivot of about 1e-13 of its diagonal entry: singular but for rounding, nothing
  // changes; at 1e-11 it counts. The coefficient score keeps its plain test (greater than 0).
  for (double excess : {1e-13, 1e-11}) {
    const Vector s = {1.0, 1.0, 0.0, 1.0 + excess};
    const Vector x = {1.0, 0.5};
    double lq = 3.0, lb = 4.0;
    const bool given = EntropySample(s.data(), x.data(), m, model, &lq, &lb, factor.data(),
                                     rowSums.data(), &value);
    EXPECT_EQ(given, excess > 1e-12) << excess;
    if (!given) {
      EXPECT_EQ(lq, 3.0);
      EXPECT_EQ(lb, 4.0);
    }
    EXPECT_GT(NormalisedDeterminant(s.data(), m, factor.data()), 0.0) << excess;
  }
  // Identity covariance, x = (1, 1): row sums 1, q = 2, P = 0: Lq = (1 - l) ln 1 + l Lq_old,
  // LK = (1 - l) ln K0(2) + l LK_old, value = 0.5 ln C0 - LK.
  {
    const Vector s = {1.0, 0.0, 0.0, 1.0};
    const Vector x = {1.0, 1.0};
    double lq = 1.0, lb = 2.0;
    ASSERT_TRUE(EntropySample(s.data(), x.data(), m, model, &lq, &lb, factor.data(), rowSums.data(),
                              &value));
    EXPECT_NEAR(lq, 0.9, 1e-15);
    const double lk = 0.1 * std::log(BesselK0(2.0)) + 0.9 * 2.0;
    EXPECT_NEAR(lb, lk, 1e-15);
    EXPECT_NEAR(value, 0.5 * std::log(EntropyConstantFor(2)) - lk, 1e-14);
  }
}

TEST(EntropyScore, StaysFiniteWhereTheTranscriptionOverflows) {
  // Diagonal covariances with the aligned samples all equal to one value.
  struct Case {
    int32_t m;
    double variance, sample;
    const char* what;
  };
  for (Case c : {Case{40, 1e17, 1e8, "determinant beyond the double range"},
                 Case{400, 1.0, 1.0, "entropy constant beyond the double range"},
                 Case{200, 1.0, 1e-3, "Bessel order 99 overflowing at a small argument"}}) {
    const EntropyModel model = ModelFor(c.m, 0.95);
    Vector s(c.m * c.m, 0.0), factor(c.m * c.m), rowSums(c.m), x(c.m, c.sample);
    for (int32_t a = 0; a < c.m; ++a) s[a * c.m + a] = c.variance;
    double lq = 0.0, lb = 0.0, value = 0.0, refValue = 0.0;
    for (int step = 0; step < 3; ++step) {
      ASSERT_TRUE(EntropySample(s.data(), x.data(), c.m, model, &lq, &lb, factor.data(),
                                rowSums.data(), &value));
      ASSERT_TRUE(std::isfinite(value)) << c.what;
      ASSERT_TRUE(std::isfinite(lq) && std::isfinite(lb)) << c.what;
    }
    // The transcription loses the value to an infinity.
    double refLq = 0.0, refLb = 0.0;
    reference::EntropySample(s, x, c.m, model, &refLq, &refLb, &refValue);
    EXPECT_FALSE(std::isfinite(refValue) && std::isfinite(refLb)) << c.what;
  }
  // A quadratic term so small that q / 2 would round to 0 still has a finite logarithm.
  const EntropyModel model = ModelFor(2, 0.5);
  const Vector s = {1.0, 0.0, 0.0, 1.0};
  const Vector x = {std::numeric_limits<double>::denorm_min(), 0.0};
  Vector factor(4), rowSums(2);
  double lq = 0.0, lb = 0.0, value = 0.0;
  ASSERT_TRUE(
      EntropySample(s.data(), x.data(), 2, model, &lq, &lb, factor.data(), rowSums.data(), &value));
  EXPECT_TRUE(std::isfinite(value));
  EXPECT_TRUE(std::isfinite(lq));
}

TEST(MatrixScores, CandidatesInLockstepGiveTheResultsOfOneAtATime) {
  // Seven candidates (whole lockstep groups and a remainder), one of them with a silent
  // microphone and one not positive definite, at small and general orders.
  for (int32_t m : {2, 3, 4, 5, 9}) {
    const int32_t count = 7;
    std::vector<Vector> smoothed(count, Vector(m * m, 0.0));
    std::vector<Vector> samples(count);
    for (int32_t l = 0; l < count; ++l) {
      AlignedStream stream(m, 0.3 + 0.1 * l, l == 2 ? 1 : -1);
      for (int step = 0; step < 50; ++step) {
        samples[l] = stream.Next();
        UpdateCorrelationMatrix(samples[l].data(), m, 0.9, smoothed[l].data(), smoothed[l].data());
      }
    }
    smoothed[5].assign(m * m, 1.0);  // singular

    // Code 8.
    std::vector<Vector> copies = smoothed;
    std::vector<const double*> originals;
    std::vector<double*> work;
    for (int32_t l = 0; l < count; ++l) {
      originals.push_back(smoothed[l].data());
      work.push_back(copies[l].data());
    }
    Vector score(count, 0.25);
    AddNormalisedDeterminants(originals.data(), work.data(), count, m, 0.5, score.data());
    Vector single(m * m);
    for (int32_t l = 0; l < count; ++l) {
      EXPECT_EQ(score[l], 0.25 + 0.5 * NormalisedDeterminant(smoothed[l].data(), m, single.data()))
          << m << " " << l;
    }

    // Code 32, states included.
    const EntropyModel model = ModelFor(m, 0.9);
    copies = smoothed;
    std::vector<Vector> scratch(count, Vector(2 * m));
    std::vector<double*> factors, scratches;
    for (int32_t l = 0; l < count; ++l) {
      std::copy(samples[l].begin(), samples[l].end(), scratch[l].begin());
      factors.push_back(copies[l].data());
      scratches.push_back(scratch[l].data());
    }
    Vector lq(count, 0.5), lb(count, -0.5), entropy(count, 0.25);
    AddEntropyScores(factors.data(), scratches.data(), count, m, model, lq.data(), lb.data(), 0.5,
                     entropy.data());
    Vector rowSums(m);
    for (int32_t l = 0; l < count; ++l) {
      double q = 0.5, b = -0.5, value = 0.0;
      const bool given = EntropySample(smoothed[l].data(), samples[l].data(), m, model, &q, &b,
                                       single.data(), rowSums.data(), &value);
      EXPECT_EQ(entropy[l], given ? 0.25 + 0.5 * value : 0.25) << m << " " << l;
      EXPECT_EQ(lq[l], q) << m << " " << l;
      EXPECT_EQ(lb[l], b) << m << " " << l;
      EXPECT_EQ(given, l != 2 && l != 5) << m << " " << l;
    }
  }
}

// Candidates for the side-by-side path: smoothed matrices after a few updates (fewer than m
// for one, so that it is singular but for rounding), one with a silent microphone, one
// singular, two of loud samples (pivots whose products, or which themselves, pass 1e100, where
// the entropy step takes their logarithms early), and the next aligned samples of each.
struct SideBySideCase {
  std::vector<Vector> smoothed, samples;
};

SideBySideCase SideBySideCandidates(int32_t m, int32_t count) {
  SideBySideCase c{std::vector<Vector>(count, Vector(m * m, 0.0)), std::vector<Vector>(count)};
  for (int32_t l = 0; l < count; ++l) {
    AlignedStream stream(m, 0.3 + 0.1 * l, l == 2 ? 1 : -1);
    const int steps = l == 4 ? m / 2 : 50;
    const double gain = l == 7 ? 1e7 : l == 8 ? 1e55 : 1.0;
    const auto next = [&] {
      Vector x = stream.Next();
      for (double& v : x) v *= gain;
      return x;
    };
    for (int step = 0; step < steps; ++step) {
      const Vector x = next();
      UpdateCorrelationMatrix(x.data(), m, 0.9, c.smoothed[l].data(), c.smoothed[l].data());
    }
    c.samples[l] = next();
  }
  c.smoothed[5].assign(m * m, 1.0);
  return c;
}

std::vector<double*> Pointers(std::vector<Vector>& values) {
  std::vector<double*> p;
  for (Vector& v : values) p.push_back(v.data());
  return p;
}

TEST(MatrixScores, CandidatesSideBySideGiveTheResultsOfTheLockstep) {
  // Whole groups of lanes and a remainder at every order with a lane path, over more than the
  // 16 candidates whose logarithms the entropy step takes together.
  for (int32_t m : {2, 3, 4, 8, 16, 32}) {
    const int32_t count = 16 + LagLanes(m) + 3;
    const SideBySideCase c = SideBySideCandidates(m, count);
    const double smoothing = 0.9;

    // Code 8: the update and the lockstep path against the side-by-side one.
    std::vector<Vector> smoothed = c.smoothed, copies(count, Vector(m * m)), samples = c.samples;
    for (int32_t l = 0; l < count; ++l) {
      UpdateCorrelationMatrix(c.samples[l].data(), m, smoothing, copies[l].data(),
                              smoothed[l].data());
    }
    std::vector<double*> smoothedP = Pointers(smoothed), copiesP = Pointers(copies);
    std::vector<const double*> originals(smoothedP.begin(), smoothedP.end());
    Vector expected(count, 0.25);
    AddNormalisedDeterminants(originals.data(), copiesP.data(), count, m, 0.5, expected.data());
    std::vector<Vector> side = c.smoothed;
    std::vector<double*> sideP = Pointers(side), samplesP = Pointers(samples);
    std::vector<const double*> aligned(samplesP.begin(), samplesP.end());
    Vector score(count, 0.25);
    UpdateAndAddNormalisedDeterminants(sideP.data(), aligned.data(), count, m, smoothing, 0.5,
                                       score.data(), WidestLagKernel());
    for (int32_t l = 0; l < count; ++l) {
      EXPECT_EQ(score[l], expected[l]) << m << " " << l;
      EXPECT_EQ(side[l], smoothed[l]) << m << " " << l;
    }

    // Code 32, states included; the scratch holds the aligned samples, then the row sums.
    const EntropyModel model = ModelFor(m, smoothing);
    std::vector<Vector> scratch(count, Vector(2 * m));
    for (int32_t l = 0; l < count; ++l) std::copy(c.samples[l].begin(), c.samples[l].end(),
                                                  scratch[l].begin());
    std::vector<Vector> factors = smoothed;  // after the update, as it leaves its copy
    std::vector<double*> factorsP = Pointers(factors), scratchP = Pointers(scratch);
    Vector lq(count, 0.5), lb(count, -0.5), entropy(count, 0.25);
    AddEntropyScores(factorsP.data(), scratchP.data(), count, m, model, lq.data(), lb.data(), 0.5,
                     entropy.data());
    side = c.smoothed;
    sideP = Pointers(side);
    Vector sideLq(count, 0.5), sideLb(count, -0.5), sideEntropy(count, 0.25);
    UpdateAndAddEntropyScores(sideP.data(), scratchP.data(), count, m, model, sideLq.data(),
                              sideLb.data(), 0.5, sideEntropy.data(), WidestLagKernel());
    for (int32_t l = 0; l < count; ++l) {
      EXPECT_EQ(sideEntropy[l], entropy[l]) << m << " " << l;
      EXPECT_EQ(sideLq[l], lq[l]) << m << " " << l;
      EXPECT_EQ(sideLb[l], lb[l]) << m << " " << l;
    }
    if (m > 2) {
      EXPECT_EQ(entropy[5], 0.25) << m;  // rank 2 after the update: gives nothing
    }
  }
}

TEST(MatrixScores, EveryLagKernelGivesTheGenericBits) {
  const LagKernel* generic = LagKernelFor(LagKernelGeneric);
  ASSERT_NE(generic, nullptr);
  for (int32_t id = 1; id < LagKernelCount; ++id) {
    const LagKernel* kernel = LagKernelFor(static_cast<LagKernelId>(id));
    if (kernel == nullptr) continue;  // not built, or not run by this processor
    for (int32_t m : {2, 3, 4, 8, 16, 32}) {
      for (bool unitSilentRows : {false, true}) {
        // A remainder group; at order 32 (four lanes) without the singular sixth candidate.
        const int32_t count = LagLanes(m) - 1;
        SideBySideCase c = SideBySideCandidates(m, count > 6 ? count : 6);
        c.smoothed.resize(count), c.samples.resize(count);
        // Values below the diagonal, which the update reads nowhere and must leave as they are.
        for (int32_t l = 0; l < count; ++l) {
          for (int32_t a = 1; a < m; ++a) {
            for (int32_t b = 0; b < a; ++b) c.smoothed[l][a * m + b] = 7.5 + l + a;
          }
        }
        std::vector<Vector> other = c.smoothed, rows(count, Vector(m)), otherRows = rows;
        std::vector<double*> smoothedP = Pointers(c.smoothed), otherP = Pointers(other);
        std::vector<double*> samplesP = Pointers(c.samples);
        std::vector<const double*> aligned(samplesP.begin(), samplesP.end());
        std::vector<double*> rowsP = Pointers(rows), otherRowsP = Pointers(otherRows);
        Vector pivots(kMaxLagPivots), otherPivots(kMaxLagPivots);
        Vector det(count), otherDet(count);
        const uint32_t mask = generic->updateAndFactor(smoothedP.data(), aligned.data(), count,
                                                       m, 0.9, unitSilentRows, 1e-12,
                                                       pivots.data(), rowsP.data(), det.data());
        const uint32_t otherMask = kernel->updateAndFactor(
            otherP.data(), aligned.data(), count, m, 0.9, unitSilentRows, 1e-12,
            otherPivots.data(), otherRowsP.data(), otherDet.data());
        EXPECT_EQ(otherMask, mask) << id << " " << m;
        // The all-ones matrix plus one update has rank 2.
        if (m > 2 && count > 5) {
          EXPECT_EQ((mask >> 5) & 1u, 0u) << id << " " << m;
        }
        for (int32_t l = 0; l < count; ++l) {
          EXPECT_EQ(other[l], c.smoothed[l]) << id << " " << m << " " << l;
          if (((mask >> l) & 1u) == 0) continue;
          for (int32_t i = 0; i < m; ++i) {
            EXPECT_EQ(otherPivots[l * m + i], pivots[l * m + i]) << id << " " << m << " " << l;
          }
          EXPECT_EQ(otherRows[l], rows[l]) << id << " " << m << " " << l;
          EXPECT_EQ(otherDet[l], det[l]) << id << " " << m << " " << l;
        }
      }
    }
  }
}
