#include "engine/time_delay_method.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/lag_window.h"
#include "support/pair_baselines.h"
#include "test_effect.h"

namespace {

using Vector = std::vector<double>;

// White noise and its circular shifts: microphone m gets the block delayed by m * delay
// samples, so every pair's correlation is the noise's circular autocorrelation moved to the
// pair's lag, exactly symmetric about it.
void FillShiftedNoise(TestEffect& t, const std::vector<std::pair<int32_t, double>>& sources) {
  const Settings& s = t.e.settings;
  const int32_t n = s.blockLength;
  std::mt19937 gen(11);
  std::normal_distribution<double> normal;
  for (int32_t m = 0; m < s.numMics; ++m) {
    for (int32_t i = 0; i < n; ++i) t.Block(m)[i] = 0.0;
  }
  for (const auto& [delay, gain] : sources) {
    Vector noise(n);
    for (double& v : noise) v = gain * normal(gen);
    for (int32_t m = 0; m < s.numMics; ++m) {
      for (int32_t i = 0; i < n; ++i) {
        const int32_t from = ((i - m * delay) % n + n) % n;
        t.Block(m)[i] += noise[from];
      }
    }
  }
}

double DegreesForDelay(double delaySamples, const Settings& s) {
  return kDegreesPerRadian *
         std::asin(kSpeedOfSound * delaySamples / (s.micDistance * s.sampleRate));
}

}  // namespace

TEST(TimeDelayMethod, CorrelationToLagWindow) {
  Vector r(8);
  for (int k = 0; k < 8; ++k) r[k] = 10.0 + k;
  struct Case {
    int32_t half;
    Vector window;
  };
  for (const Case& c : {Case{0, {10}}, Case{2, {16, 17, 10, 11, 12}},  // short window
                        Case{3, {15, 16, 17, 10, 11, 12, 13}},         // 7 < 8 still short
                        Case{4, {14, 15, 16, 17, 10, 11, 12, 13, 0}},  // as long as the block
                        Case{5, {0, 14, 15, 16, 17, 10, 11, 12, 13, 0, 0}}}) {  // longer
    Vector window(c.window.size(), -1.0);
    CorrelationToLagWindow(r.data(), 8, c.half, window.data());
    for (size_t i = 0; i < window.size(); ++i)
      EXPECT_EQ(window[i], c.window[i]) << c.half << " " << i;
  }
}

TEST(TimeDelayMethod, ExactIntegerDelaysInPairOrder) {
  for (int32_t delay : {-3, 0, 2, 5}) {
    TestShape shape;
    shape.numMics = 4;
    shape.blockLength = 256;
    shape.algorithm = AlgorithmTimeDelay;
    TestEffect t(shape);  // d = 0.05 m at 48 kHz: maxLag 7
    test_support::SetReferenceBaselines(t.e);
    FillShiftedNoise(t, {{delay, 1.0}});
    EstimateByTimeDelays(t.e);
    const Settings& s = t.e.settings;
    // Pairs (2,3), (1,2), (1,3), (0,1), (0,2), (0,3): the lower microphone leads by (j - i) delay.
    const int32_t spans[] = {1, 1, 2, 1, 2, 3};
    for (int32_t p = 0; p < 6; ++p) {
      EXPECT_NEAR(t.e.storage.pairDelays[p][0] * s.sampleRate, -spans[p] * delay, 1e-9)
          << "delay " << delay << " pair " << p;
    }
    // The least-squares fit of the exact pair delays gives the exact angle.
    EXPECT_NEAR(t.e.processing.doaOutput[0], DegreesForDelay(delay, s), 1e-9) << delay;
  }
}

TEST(TimeDelayMethod, SecondSourceFromTheSecondStrongestPeaks) {
  TestShape shape;
  shape.numMics = 4;
  shape.blockLength = 1024;
  shape.numSources = 2;
  shape.algorithm = AlgorithmTimeDelay;
  TestEffect t(shape);
  test_support::SetReferenceBaselines(t.e);
  FillShiftedNoise(t, {{4, 1.0}, {-2, 0.8}});
  EstimateByTimeDelays(t.e);
  // The cross terms of the two noises perturb each peak by a fraction of a sample: about
  // 1/sqrt(N) of the peak height over its curvature, under 0.2 samples here, or 1.5 degrees.
  EXPECT_NEAR(t.e.processing.doaOutput[0], DegreesForDelay(4, t.e.settings), 1.5);
  EXPECT_NEAR(t.e.processing.doaOutput[1], DegreesForDelay(-2, t.e.settings), 1.5);
}

TEST(TimeDelayMethod, NoSpacingReadsBroadside) {
  TestShape shape;
  shape.numMics = 3;
  shape.micDistance = 0.0;
  shape.numSources = 2;
  shape.algorithm = AlgorithmTimeDelay;
  TestEffect t(shape);
  test_support::SetReferenceBaselines(t.e);
  FillShiftedNoise(t, {{1, 1.0}});
  t.e.processing.doaOutput[0] = t.e.processing.doaOutput[1] = 7.0;
  EstimateByTimeDelays(t.e);
  EXPECT_EQ(t.e.processing.doaOutput[0], 0.0);
  EXPECT_EQ(t.e.processing.doaOutput[1], 0.0);
}
