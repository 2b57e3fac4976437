#include "engine/cepstral_prefilter.h"

#include <cfloat>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "support/reference_dft.h"
#include "test_effect.h"

namespace {

using test_support::LongComplex;
using test_support::ReferenceDft;
using test_support::TestNoise;

constexpr int32_t kBlock = 64;

TestShape Pair() {
  TestShape shape;
  shape.numMics = 2;
  shape.blockLength = kBlock;
  return shape;
}

void SetBlock(TestEffect& t, int32_t mic, const std::vector<double>& x) {
  for (int32_t i = 0; i < kBlock; ++i) t.Block(mic)[i] = x[static_cast<size_t>(i)];
}

std::vector<double> GetBlock(TestEffect& t, int32_t mic) {
  return std::vector<double>(t.Block(mic), t.Block(mic) + kBlock);
}

TEST(CepstralPrefilter, RunningAverageConvergesToTheBlockCepstrumAndIsEven) {
  TestEffect t(Pair());
  const auto a = TestNoise(kBlock, 22);
  const auto b = TestNoise(kBlock, 23);
  std::vector<double> first;
  for (int block = 1; block <= 6; ++block) {
    SetBlock(t, 0, a);
    SetBlock(t, 1, b);
    PrefilterOuterChannels(t.e);
    const double* average = t.e.storage.cepstrumAverage[0];
    if (block == 1) {
      first.assign(average, average + kBlock);  // 0.06 e
      continue;
    }
    // After k identical blocks the average is (1 - 0.94^k) e.
    const double share = 1.0 - std::pow(0.94, block);
    for (int32_t i = 0; i < kBlock; ++i) {
      EXPECT_NEAR(average[i], first[static_cast<size_t>(i)] / 0.06 * share, 1e-12)
          << block << " " << i;
    }
  }
  // The circular mirror makes the average even: entry i equals entry (N - i) mod N.
  for (int32_t k = 0; k < 2; ++k) {
    const double* average = t.e.storage.cepstrumAverage[k];
    for (int32_t i = 1; i < kBlock; ++i)
      EXPECT_EQ(average[i], average[kBlock - i]) << k << " " << i;
    EXPECT_NE(average[0], 0.0);
  }
}

TEST(CepstralPrefilter, SubtractingAnEvenCepstrumLeavesTheDelayIntact) {
  // Blocks related by a circular delay keep the phase difference of every bin, because the
  // subtracted cepstrum changes only log magnitudes. The exponential weighting is undone
  // afterwards, so the delay survives exactly up to that weighting's effect on the phase.
  TestEffect t(Pair());
  const auto a = TestNoise(kBlock, 24);
  for (int block = 0; block < 4; ++block) {
    SetBlock(t, 0, a);
    SetBlock(t, 1, a);
    PrefilterOuterChannels(t.e);
    // Identical inputs and identical averages give identical outputs.
    EXPECT_EQ(GetBlock(t, 0), GetBlock(t, 1)) << block;
  }
  // The filtered block keeps the phase of the weighted block's spectrum: the filter multiplies
  // each bin of the weighted spectrum by a positive real factor.
  SetBlock(t, 0, a);
  std::vector<double> weighted(kBlock);
  for (int32_t i = 0; i < kBlock; ++i)
    weighted[static_cast<size_t>(i)] = a[static_cast<size_t>(i)] * std::pow(0.9985, i);
  const auto before = ReferenceDft(weighted.data(), kBlock);
  PrefilterOuterChannels(t.e);
  auto out = GetBlock(t, 0);
  for (int32_t i = 0; i < kBlock; ++i) out[static_cast<size_t>(i)] *= std::pow(0.9985, i);
  const auto after = ReferenceDft(out.data(), kBlock);
  const long double flip = before[0].real() < 0 ? -1.0L : 1.0L;
  for (int32_t k = 1; k < kBlock / 2; ++k) {
    const LongComplex ratio = flip * after[static_cast<size_t>(k)] / before[static_cast<size_t>(k)];
    EXPECT_GT(static_cast<double>(ratio.real()), 0.0) << k;
    EXPECT_NEAR(static_cast<double>(ratio.imag() / ratio.real()), 0.0, 1e-9) << k;
  }
}

TEST(CepstralPrefilter, NegativeWeightedSumInvertsThePolarity) {
  TestEffect positive(Pair());
  TestEffect negative(Pair());
  auto a = TestNoise(kBlock, 25);
  a[0] += 20.0;  // weighted sum clearly positive
  std::vector<double> minus(a.size());
  for (size_t i = 0; i < a.size(); ++i) minus[i] = -a[i];
  SetBlock(positive, 0, a);
  SetBlock(negative, 0, minus);
  FilterOuterChannel(positive.e, 0);
  FilterOuterChannel(negative.e, 0);
  // The sign is normalised and not restored: both give the same block.
  const auto p = GetBlock(positive, 0);
  const auto q = GetBlock(negative, 0);
  for (int32_t i = 0; i < kBlock; ++i)
    EXPECT_NEAR(q[static_cast<size_t>(i)], p[static_cast<size_t>(i)], 1e-12) << i;
}

TEST(CepstralPrefilter, DeadMicrophoneStaysUnfilteredAndKeepsItsAverage) {
  TestShape shape = Pair();
  shape.numMics = 3;
  TestEffect t(shape);
  const auto a = TestNoise(kBlock, 26);
  const auto middle = TestNoise(kBlock, 27);
  SetBlock(t, 0, a);
  SetBlock(t, 1, middle);
  SetBlock(t, 2, std::vector<double>(kBlock, 0.0));  // every bin zero
  PrefilterOuterChannels(t.e);
  for (int32_t i = 0; i < kBlock; ++i) {
    EXPECT_EQ(t.Block(2)[i], 0.0) << i;
    EXPECT_EQ(t.e.storage.cepstrumAverage[1][i], 0.0) << i;
    EXPECT_TRUE(std::isfinite(t.Block(0)[i])) << i;
  }
  // The live microphone was filtered and its average moved; the middle one is never touched,
  // nor is any average beyond the first two.
  EXPECT_NE(GetBlock(t, 0), a);
  EXPECT_NE(t.e.storage.cepstrumAverage[0][0], 0.0);
  EXPECT_EQ(GetBlock(t, 1), middle);
  for (int32_t i = 0; i < kBlock; ++i) EXPECT_EQ(t.e.storage.cepstrumAverage[2][i], 0.0);
}

}  // namespace
