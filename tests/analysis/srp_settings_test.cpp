// The srp settings: what each bad value is refused with, and what the estimator derives.
#include <gtest/gtest.h>

#include <string>

#include "analysis/srp_settings.h"

namespace {

using analysis::SrpSettings;

SrpSettings At16k() {
  SrpSettings s;
  s.mics = 8;
  s.sampleRate = 16000;
  s.blockLength = 1024;
  return s;
}

TEST(SrpSettings, DefaultsRun) {
  EXPECT_EQ(analysis::CheckSrpSettings(SrpSettings{}), "");
  EXPECT_EQ(analysis::CheckSrpSettings(At16k()), "");
}

TEST(SrpSettings, BadValuesAreRefusedNamingTheSetting) {
  using F = analysis::SrpField;
  struct Case {
    void (*change)(SrpSettings&);
    F field;
    const char* words;
  };
  // Each change is applied to a fresh At16k, which passes the check by itself, so the reported
  // field must come from that change. The band of 1000 to 1050 Hz is refused for its bins: at
  // 31.25 Hz apart only 1000 and 1031.25 fall inside.
  const Case cases[] = {
      {[](SrpSettings& s) { s.bandHighHz = 9000.0; }, F::Band,
       "above the Nyquist frequency 8000 Hz"},
      {[](SrpSettings& s) { s.bandLowHz = 3000.0, s.bandHighHz = 2000.0; }, F::Band,
       "lower edge 3000 Hz"},
      {[](SrpSettings& s) { s.bandLowHz = 1000.0, s.bandHighHz = 1050.0; }, F::Band,
       "fewer than 3"},
      {[](SrpSettings& s) { s.bandLowHz = -5.0; }, F::Band, "band edges must not be negative"},
      {[](SrpSettings& s) { s.gridDegrees = 0.0; }, F::Grid,
       "grid step must be 0.1 to 10 degrees, not 0"},
      {[](SrpSettings& s) { s.gridDegrees = 30.0; }, F::Grid, "grid step"},
      // One block of 1024 samples at 16 kHz lasts 0.064 s.
      {[](SrpSettings& s) { s.averageSeconds = 0.05; }, F::Average, "at least one block (0.064 s)"},
      {[](SrpSettings& s) { s.sources = 5; }, F::Sources,
       "number of sources must be 1 to 4, not 5"},
      {[](SrpSettings& s) { s.mics = 1; }, F::Mics, "number of microphones must be 2 to 500"},
      {[](SrpSettings& s) { s.spacing = 0.0; }, F::Spacing, "spacing"},
      {[](SrpSettings& s) { s.minSeparationDegrees = 180.0; }, F::Separation, "minimum separation"},
      {[](SrpSettings& s) { s.blockLength = 0; }, F::Block, "block must be"},
  };
  for (const Case& c : cases) {
    SrpSettings s = At16k();
    c.change(s);
    const auto problem = analysis::FindSrpProblem(s);
    // ASSERT rather than EXPECT, since the lines below dereference the optional.
    ASSERT_TRUE(problem.has_value()) << c.words;
    EXPECT_EQ(problem->field, c.field) << problem->message;
    EXPECT_NE(problem->message.find(c.words), std::string::npos) << problem->message;
  }
}

TEST(SrpSettings, SubFramesOfAbout32MillisecondsAndTheDefaultBand) {
  struct Case {
    int32_t rate, frame;
    double high;
  };
  // The expected frame is the power of two at or above 32 ms: 44100 Hz gives 1411.2 samples, hence
  // 2048, while 16000 Hz gives exactly 512. At 8000 Hz the band's upper edge drops to the Nyquist
  // frequency, 4000 Hz.
  for (const Case c : {Case{16000, 512, 8000.0}, Case{48000, 2048, 8000.0}, Case{8000, 256, 4000.0},
                       Case{44100, 2048, 8000.0}}) {
    SrpSettings s;
    s.sampleRate = c.rate;
    // The same short block at every rate shows that the frame length follows the sample rate, not
    // the block.
    s.blockLength = 256;
    ASSERT_EQ(analysis::CheckSrpSettings(s), "") << c.rate;
    const analysis::SrpLayout l = analysis::LayoutOf(s);
    EXPECT_EQ(l.frameLength, c.frame) << c.rate;
    EXPECT_EQ(l.hop, c.frame / 2);
    EXPECT_EQ(l.bandLowHz, 200.0);
    EXPECT_EQ(l.bandHighHz, c.high);
    const double binHz = static_cast<double>(c.rate) / c.frame;
    // Together these two pin the first bin as the lowest one not under 200 Hz: at 16 kHz bin 7 is
    // 218.75 Hz and bin 6 is 187.5 Hz.
    EXPECT_GE(l.firstBin * binHz, 200.0);
    EXPECT_LT((l.firstBin - 1) * binHz, 200.0);
    // The Nyquist bin is real and stays out of the band.
    EXPECT_LE((l.firstBin + l.bins - 1) * binHz, c.high);
    // Binds at 16 kHz, where bin 256 lies exactly on the 8000 Hz edge and the last bin must be
    // 255.
    EXPECT_LT(l.firstBin + l.bins - 1, c.frame / 2);
  }
}

TEST(SrpSettings, ThreeSubBandsOfEqualFrequencyRatio) {
  const analysis::SrpLayout l = analysis::LayoutOf(At16k());
  // 200 Hz to 8 kHz in 31.25 Hz bins: bins 7 to 255; edges near 200 * 40^(1/3) = 684 Hz and
  // 200 * 40^(2/3) = 2339 Hz.
  EXPECT_EQ(l.firstBin, 7);
  EXPECT_EQ(l.bins, 249);
  const double binHz = 31.25;
  // subBandEnd counts from firstBin and is exclusive, so firstBin is added back before converting
  // to Hz. The tolerance of one bin allows the edge to round either way.
  EXPECT_NEAR((l.firstBin + l.subBandEnd[0]) * binHz, 684.0, binHz);
  EXPECT_NEAR((l.firstBin + l.subBandEnd[1]) * binHz, 2339.0, binHz);
  EXPECT_EQ(l.subBandEnd[2], l.bins);
}

TEST(SrpSettings, GridAndMemoryCap) {
  SrpSettings s = At16k();
  s.gridDegrees = 0.5;
  analysis::SrpLayout l = analysis::LayoutOf(s);
  // 180 degrees in half-degree steps with both ends counted: 360 + 1. The pairs are 8 * 7 / 2.
  EXPECT_EQ(l.gridPoints, 361);
  EXPECT_EQ(l.pairs, 28);
  EXPECT_FALSE(l.perBaseline);
  // 28 pairs x 249 bins x 16 bytes = 111552 bytes.
  s.pairMemoryCap = 111552;
  // The cap is inclusive: a table of exactly that size still fits, and one byte less switches to
  // per-baseline storage.
  EXPECT_FALSE(analysis::LayoutOf(s).perBaseline);
  s.pairMemoryCap = 111551;
  EXPECT_TRUE(analysis::LayoutOf(s).perBaseline);
  s.mics = 500;
  // Back to the default cap: 500 microphones make 124750 pairs, about 497 MB by the same sum.
  s.pairMemoryCap = analysis::kSrpPairMemoryCap;
  EXPECT_TRUE(analysis::LayoutOf(s).perBaseline);
}

}  // namespace
