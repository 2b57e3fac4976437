#include "engine/matrix_methods.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <vector>

#include "dsp/fft.h"
#include "test_effect.h"

namespace {

using Vector = std::vector<double>;

// Two microphones 5 mm apart at 48 kHz: maxLag 1, maxTotalLag 1, historyLength 3.
TestShape SmallArray(int32_t blockLength, int32_t algorithm, double smoothing) {
  TestShape shape;
  shape.numMics = 2;
  shape.micDistance = 0.005;
  shape.blockLength = blockLength;
  shape.algorithm = algorithm;
  shape.smoothing = smoothing;
  return shape;
}

// Noise that reaches microphone m exactly m * delay samples after microphone 0, written into
// the whole channel buffers (history and block), continuing over blocks.
class DelayedNoise {
 public:
  explicit DelayedNoise(int32_t delay) : delay_(delay) {}
  double At(int64_t t) {
    while (static_cast<int64_t>(samples_.size()) <= t + 4096) samples_.push_back(normal_(gen_));
    return samples_[static_cast<size_t>(t + 4096)];
  }
  // Microphone m's sample at global time t.
  double Mic(int32_t m, int64_t t) { return At(t - static_cast<int64_t>(m) * delay_); }

 private:
  int32_t delay_;
  std::mt19937 gen_{5};
  std::normal_distribution<double> normal_;
  Vector samples_;
};

// Block b's buffer position i holds global time b * N + i - historyLength.
void FillBuffers(TestEffect& t, DelayedNoise& noise, int32_t block, bool withHistory) {
  const Settings& s = t.e.settings;
  const int32_t from = withHistory ? 0 : s.historyLength;
  for (int32_t m = 0; m < s.numMics; ++m) {
    for (int32_t i = from; i < s.historyLength + s.blockLength; ++i) {
      t.e.storage.channelBuffer[m][i] =
          noise.Mic(m, static_cast<int64_t>(block) * s.blockLength + i - s.historyLength);
    }
  }
}

int32_t LowestScore(const TestEffect& t) {
  const double* score = t.e.storage.correlationWindow;
  int32_t best = 0;
  for (int32_t l = 1; l < t.e.settings.lagCount; ++l) {
    if (score[l] < score[best]) best = l;
  }
  return best;
}

}  // namespace

TEST(MatrixMethods, UpdatesFallOnEveryIntervalthPositionAcrossBlocks) {
  // Code 40 selects the matrix branch without a score step. With smoothing 1 the smoothed
  // matrix is a plain sum, and microphone 0 carries sample 2^k at buffer position k, so
  // element [0][0] of any candidate reads back exactly which positions were updated.
  TestEffect t(SmallArray(8, 40, 1.0));
  t.e.settings.updateInterval = 3;
  const Settings& s = t.e.settings;
  const int32_t length = s.historyLength + s.blockLength;  // 11
  auto tag = [](int32_t k) { return std::ldexp(1.0, k); };
  for (int32_t i = 0; i < length; ++i) t.e.storage.channelBuffer[0][i] = tag(i);

  EstimateByMatrixScores(t.e);
  // Analysis positions start at maxTotalLag = 1: offsets 0, 3, 6 are positions 1, 4, 7.
  double expected = 0.0;
  for (int32_t position : {1, 4, 7}) expected += tag(position) * tag(position);
  for (int32_t l = 0; l < s.lagCount; ++l) EXPECT_EQ(t.e.storage.smoothedMatrix[l][0], expected);
  // The history shift brought positions 8, 9, 10 to the front.
  for (int32_t i = 0; i < s.historyLength; ++i) {
    EXPECT_EQ(t.e.storage.channelBuffer[0][i], tag(i + s.blockLength));
  }

  // Next block: offsets 1, 4, 7, that is positions 2, 5, 8. Positions 0..2 now hold the old
  // 8..10; refill the block with fresh tags 2^(11 + i).
  for (int32_t i = s.historyLength; i < length; ++i) t.e.storage.channelBuffer[0][i] = tag(i + 8);
  EstimateByMatrixScores(t.e);
  expected += tag(10) * tag(10) + tag(13) * tag(13) + tag(16) * tag(16);
  for (int32_t l = 0; l < s.lagCount; ++l) EXPECT_EQ(t.e.storage.smoothedMatrix[l][0], expected);
  EXPECT_EQ(t.e.processing.updateCounter, 1);  // position 8 updated, one more counted
}

TEST(MatrixMethods, EachUpdateAddsWithTheBlockScale) {
  // Silent channels: every normalised matrix is the identity, determinant 1, so each
  // candidate's score is scale times its number of updates: 3, 3, then 2 per block of 8.
  TestEffect t(SmallArray(8, AlgorithmCorrelationCoefficient, 0.95));
  t.e.settings.updateInterval = 3;
  for (double expected : {9.0 / 8.0, 9.0 / 8.0, 6.0 / 8.0}) {
    EstimateByMatrixScores(t.e);
    for (int32_t l = 0; l < t.e.settings.lagCount; ++l) {
      EXPECT_DOUBLE_EQ(t.e.storage.correlationWindow[l], expected) << l;
    }
  }
}

TEST(MatrixMethods, PreWhiteningFlattensTheBlockAndIsOtherwiseSkipped) {
  for (uint8_t whitening : {0, 1}) {
    TestShape shape = SmallArray(64, AlgorithmCorrelationCoefficient, 0.95);
    shape.numMics = 3;
    TestEffect t(shape);
    t.e.settings.preWhitening = whitening;
    DelayedNoise noise(1);
    FillBuffers(t, noise, 0, true);
    std::vector<Vector> before;
    for (int32_t m = 0; m < 3; ++m) before.emplace_back(t.Block(m), t.Block(m) + 64);
    EstimateByMatrixScores(t.e);
    for (int32_t m = 0; m < 3; ++m) {
      if (whitening == 0) {
        for (int32_t i = 0; i < 64; ++i) EXPECT_EQ(t.Block(m)[i], before[m][i]) << m << " " << i;
        continue;
      }
      // The processed block has a unit spectrum: DC and Nyquist 1, every bin of magnitude 1.
      Vector spectrum(64);
      dsp::RealFftForward(t.Block(m), spectrum.data(), t.e.storage.realFftSetup,
                          t.e.storage.realFftWork);
      EXPECT_NEAR(spectrum[0], 1.0, 1e-12);
      EXPECT_NEAR(spectrum[63], 1.0, 1e-12);
      for (int32_t k = 1; k < 32; ++k) {
        EXPECT_NEAR(std::hypot(spectrum[2 * k - 1], spectrum[2 * k]), 1.0, 1e-12) << m << " " << k;
      }
    }
  }
}

TEST(MatrixMethods, LowestScoreAtTheAligningCandidate) {
  // d = 5 cm at 48 kHz: maxLag 7, candidates -7 .. 7.
  struct Case {
    int32_t code, mics, delay;
  };
  for (Case c :
       {Case{AlgorithmCorrelationCoefficient, 2, 3}, Case{AlgorithmCorrelationCoefficient, 4, -2},
        Case{AlgorithmCorrelationCoefficient, 8, 5}, Case{AlgorithmMinimumEntropy, 2, -4},
        Case{AlgorithmMinimumEntropy, 4, 1}, Case{AlgorithmMinimumEntropy, 8, -6}}) {
    TestShape shape;
    shape.numMics = c.mics;
    shape.blockLength = 256;
    shape.algorithm = c.code;
    TestEffect t(shape);
    const Settings& s = t.e.settings;
    DelayedNoise noise(c.delay);
    FillBuffers(t, noise, 0, true);
    EstimateByMatrixScores(t.e);
    FillBuffers(t, noise, 1, false);
    EstimateByMatrixScores(t.e);
    EXPECT_EQ(LowestScore(t), s.maxLag + c.delay) << c.code << " " << c.mics << " " << c.delay;
    // The refined minimum lies within half a candidate of the true delay.
    const double half =
        kDegreesPerRadian * std::asin(kSpeedOfSound * 0.5 / (s.micDistance * s.sampleRate));
    const double truth =
        kDegreesPerRadian * std::asin(kSpeedOfSound * c.delay / (s.micDistance * s.sampleRate));
    EXPECT_NEAR(t.e.processing.doaOutput[0], truth, half + std::fabs(truth) * 0.05)
        << c.code << " " << c.mics << " " << c.delay;
    for (int32_t l = 0; l < s.lagCount; ++l)
      EXPECT_TRUE(std::isfinite(t.e.storage.correlationWindow[l]));
  }
}

TEST(MatrixMethods, SilentMicrophoneIsLeftOutOfTheCoefficientScore) {
  // Three microphones, the middle one silent: its rows decouple, so the score equals that of
  // microphones 0 and 2 alone, which align at candidate tau when their delay is 2 tau.
  TestShape shape;
  shape.numMics = 3;
  shape.blockLength = 256;
  shape.algorithm = AlgorithmCorrelationCoefficient;
  TestEffect t(shape);
  DelayedNoise noise(3);
  for (int32_t block = 0; block < 2; ++block) {
    FillBuffers(t, noise, block, block == 0);
    for (int32_t i = 0; i < t.e.settings.historyLength + 256; ++i)
      t.e.storage.channelBuffer[1][i] = 0.0;
    EstimateByMatrixScores(t.e);
  }
  EXPECT_EQ(LowestScore(t), t.e.settings.maxLag + 3);
  for (int32_t l = 0; l < t.e.settings.lagCount; ++l) {
    EXPECT_GT(t.e.storage.correlationWindow[l], 0.0);
    EXPECT_LE(t.e.storage.correlationWindow[l], 1.0 + 1e-12);
  }
}

TEST(MatrixMethods, EntropyGivesNoWeightToMatricesSingularButForRounding) {
  // The first block after a reset: the history is zero, so in the first samples every
  // candidate's covariance is a sum of fewer outer products than microphones, singular before
  // rounding. Such samples add nothing; a pivot left at a few units in the last place would
  // otherwise give a row sum of the inverse of 1e12 and more, and from four microphones on,
  // where the order term reads q itself, a sample that outweighs all others and decides the
  // direction alone.
  for (int32_t mics : {4, 5, 6, 8}) {
    TestShape shape;
    shape.numMics = mics;
    shape.blockLength = 256;
    shape.algorithm = AlgorithmMinimumEntropy;
    TestEffect t(shape);
    const Settings& s = t.e.settings;
    DelayedNoise noise(2);
    for (int32_t m = 0; m < mics; ++m) {
      for (int32_t i = 0; i < s.blockLength; ++i) {
        t.Block(m)[i] = std::round(8000.0 * noise.Mic(m, i));
      }
    }
    EstimateByMatrixScores(t.e);
    for (int32_t l = 0; l < s.lagCount; ++l) {
      EXPECT_LT(std::fabs(t.e.storage.correlationWindow[l]), 1e3) << mics << " mics, lag " << l;
    }
    EXPECT_EQ(LowestScore(t), s.maxLag + 2) << mics;
  }
}
