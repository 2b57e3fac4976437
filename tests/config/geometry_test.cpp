/*
 * Checks the counts that RecomputeGeometry derives from microphone number, spacing and rate, and
 * the helpers for lags, block fit and frames, from usual settings to zero, negative and very large
 * values.
 */
#include "config/geometry.h"

#include <gtest/gtest.h>

TEST(Geometry, DefaultsAt48kHz) {
  Settings s{};
  s.sampleRate = 48000;
  s.micDistance = 0.01;
  s.numMics = 4;
  RecomputeGeometry(s);
  // The counts build on each other: with maxLag 2 and four microphones, 2 * 3 gives 6, 2 * 6 + 1
  // gives 13, 2 * 2 + 1 gives 5 lags, and 4 * 3 / 2 gives 6 pairs.
  EXPECT_EQ(s.maxLag, 2);
  EXPECT_EQ(s.maxTotalLag, 6);
  EXPECT_EQ(s.historyLength, 13);
  EXPECT_EQ(s.lagCount, 5);
  EXPECT_EQ(s.pairCount, 6);
  EXPECT_EQ(s.outerPair[1], 3);
  EXPECT_EQ(s.entropyOrder, -1);
  EXPECT_NEAR(s.entropyConstant, 389.636, 1e-3);
}

TEST(Geometry, EntropyOrderTruncatesTowardZero) {
  struct Case {
    int32_t mics, order;
  };
  // The orders equal (2 - mics) / 2 in integer division: 5 microphones give -3 / 2 = -1, where
  // rounding down would give -2.
  for (auto c :
       {Case{2, 0}, Case{3, 0}, Case{4, -1}, Case{5, -1}, Case{6, -2}, Case{7, -2}, Case{8, -3}}) {
    Settings s{};
    s.numMics = c.mics;
    s.sampleRate = 48000;
    RecomputeGeometry(s);
    EXPECT_EQ(s.entropyOrder, c.order) << c.mics;
  }
}

TEST(Geometry, LagIsZeroForNoSpacingOrNoRate) {
  EXPECT_EQ(MaxLagFor(48000, 0.0, 4), 0);
  EXPECT_EQ(MaxLagFor(0, 0.05, 4), 0);
  EXPECT_EQ(MaxLagFor(-48000, 0.05, 4), 0);
  // The largest settings stay within 32-bit counts.
  Settings s{};
  s.numMics = 500;
  s.micDistance = 100.0;
  s.sampleRate = 2147483647;
  RecomputeGeometry(s);
  EXPECT_GT(s.historyLength, 0);
  EXPECT_GT(s.maxTotalLag, 0);
}

TEST(Geometry, FrameSizeTest) {
  struct Case {
    int32_t buffer, block;
    uint8_t warning;
  };
  // A longer buffer is not enough: 1000 holds 62 whole blocks of 16 and still warns.
  for (auto c : {Case{4096, 1024, 0}, Case{1000, 16, 1}, Case{512, 1024, 1}, Case{512, 512, 0},
                 Case{0, 1024, 1}, Case{-4096, 1024, 1}, Case{1, 1, 0}}) {
    EXPECT_EQ(FrameSizeTest(c.buffer, c.block), c.warning) << c.buffer << " " << c.block;
  }
  EXPECT_EQ(FramesPerBuffer(4096, 1024), 4);
  EXPECT_EQ(FramesPerBuffer(512, 1024), 0);
  EXPECT_EQ(FramesPerBuffer(-5, 1024), 0);
}
