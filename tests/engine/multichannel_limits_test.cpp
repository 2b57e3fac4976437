// The multichannel methods give a finite direction within -90 .. 90 degrees at the extremes of
// every setting they read and at extreme sample magnitudes: no logarithm of a non-positive
// number, no division by zero, no overflow turning into a NaN.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/matrix_methods.h"
#include "engine/time_delay_method.h"
#include "support/pair_baselines.h"
#include "test_effect.h"

namespace {

struct Limits {
  int32_t mics;
  double spacing;
  int32_t block;
  double smoothing;
  int32_t interval;
  int32_t sources;
  double amplitude;
  int32_t blocks = 3;
};

}  // namespace

TEST(MultichannelLimits, DirectionsStayFinite) {
  const Limits table[] = {
      {4, 0.0, 64, 0.95, 1, 4, 1.0},         // no spacing: one candidate lag, zero baselines
      {4, 0.05, 64, 0.0, 1, 2, 1.0},         // no smoothing: rank-one matrices, never definite
      {4, 0.05, 64, 1.0, 1, 2, 1.0},         // plain sums
      {3, 0.05, 16, 0.95, 200, 1, 1.0},      // the longest update interval, shortest block
      {2, 100.0, 16, 0.95, 1, 1, 1.0},       // the widest spacing: 27933 candidate lags
      {16, 0.05, 64, 0.95, 1, 4, 1e-150},    // tiny samples: products near the smallest doubles
      {16, 0.05, 64, 0.95, 1, 4, 1e150},     // huge samples: determinants beyond the double range
      {8, 0.05, 64, 0.95, 1, 3, 1e200},      // squares overflow
      {400, 0.001, 16, 0.95, 1, 1, 1.0, 1},  // entropy constant and Bessel order beyond range
  };
  for (const Limits& c : table) {
    for (int32_t code :
         {AlgorithmTimeDelay, AlgorithmCorrelationCoefficient, AlgorithmMinimumEntropy}) {
      TestShape shape;
      shape.numMics = c.mics;
      shape.micDistance = c.spacing;
      shape.blockLength = c.block;
      shape.hostBufferLength = c.block;
      shape.smoothing = c.smoothing;
      shape.numSources = c.sources;
      shape.algorithm = code;
      TestEffect t(shape);
      t.e.settings.updateInterval = c.interval;
      test_support::SetReferenceBaselines(t.e);
      std::mt19937 gen(1);
      std::normal_distribution<double> normal;
      for (int32_t block = 0; block < c.blocks; ++block) {
        for (int32_t m = 0; m < c.mics; ++m) {
          for (int32_t i = 0; i < c.block; ++i) t.Block(m)[i] = c.amplitude * normal(gen);
        }
        if (code == AlgorithmTimeDelay) {
          EstimateByTimeDelays(t.e);
        } else {
          EstimateByMatrixScores(t.e);
        }
        for (int32_t s = 0; s < c.sources; ++s) {
          const double d = t.e.processing.doaOutput[s];
          ASSERT_TRUE(std::isfinite(d) && d >= -90.0 && d <= 90.0)
              << "code " << code << ", " << c.mics << " mics, spacing " << c.spacing
              << ", smoothing " << c.smoothing << ", amplitude " << c.amplitude << ": slot " << s
              << " = " << d;
        }
      }
    }
  }
}
