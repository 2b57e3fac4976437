#include "engine/peak_search.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "test_effect.h"

namespace {

// Two microphones 0.6874 m apart sampled at 1 kHz: 343.7 / (0.6874 * 1000) = 0.5, so a lag of
// one sample is half the travel time across the span and reads asin(0.5) = 30 degrees.
TestShape HalfPerSample(int32_t numSources = 1) {
  TestShape shape;
  shape.numMics = 2;
  shape.micDistance = 0.6874;
  shape.sampleRate = 1000;
  shape.blockLength = 16;
  shape.numSources = numSources;
  return shape;
}

constexpr PeakOutput kDelayMode = PeakOutput::DelaySeconds;
constexpr PeakOutput kAngleMode = PeakOutput::Degrees;

// Candidate lists as long as the window, whatever its length.
struct Scratch {
  explicit Scratch(size_t n) : positions(n), values(n) {}
  PeakScratch view() { return PeakScratch{positions.data(), values.data()}; }
  std::vector<int32_t> positions;
  std::vector<double> values;
};

// The searches as the methods call them: the outer pair's span for directions, the sampling
// rate for delays, numSources values.
std::vector<double> Peaks(TestEffect& t, const std::vector<double>& w, PeakOutput mode) {
  std::vector<double> out(4, -1.0);
  const Settings& s = t.e.settings;
  const double unit =
      mode == PeakOutput::Degrees ? OuterPairSpanSamples(s) : static_cast<double>(s.sampleRate);
  Scratch scratch(w.size());
  SearchPeaks(w.data(), static_cast<int32_t>(w.size()), s.numSources, mode, unit, scratch.view(),
              out.data());
  return out;
}

std::vector<double> Minima(TestEffect& t, const std::vector<double>& w) {
  std::vector<double> out(4, -1.0);
  const Settings& s = t.e.settings;
  Scratch scratch(w.size());
  SearchMinima(w.data(), static_cast<int32_t>(w.size()), s.numSources, AdjacentPairSpanSamples(s),
               scratch.view(), out.data());
  return out;
}

TEST(SearchPeaks, SilentWindowGivesZeroInEverySlot) {
  TestEffect t(HalfPerSample(4));
  for (const auto& w :
       {std::vector<double>(7, 0.0), std::vector<double>{1e-16, -9e-16, 5e-16, 0, 2e-16}}) {
    for (PeakOutput mode : {kAngleMode, kDelayMode}) {
      EXPECT_EQ(Peaks(t, w, mode), (std::vector<double>{0, 0, 0, 0}));
    }
    EXPECT_EQ(Minima(t, w), (std::vector<double>{0, 0, 0, 0}));
  }
  // Only slots below numSources are written.
  TestEffect one(HalfPerSample(1));
  EXPECT_EQ(Peaks(one, std::vector<double>(5, 0.0), kAngleMode),
            (std::vector<double>{0, -1, -1, -1}));
}

TEST(SearchPeaks, ParabolicRefinementInDelayMode) {
  TestEffect t(HalfPerSample());
  struct Case {
    std::vector<double> w;
    double lagSamples;
  };
  const Case cases[] = {
      // y- = 0.5, y0 = 1, y+ = 0.75: den = 1.5, delta = 0.25 / 1.5 = 1/6.
      {{0.1, 0.5, 1.0, 0.75, 0.2}, 1.0 / 6.0},
      {{0.2, 0.75, 1.0, 0.5, 0.1}, -1.0 / 6.0},
      // Equal neighbours: no offset.
      {{0.0, 0.5, 1.0, 0.5, 0.0}, 0.0},
      // Ends of the window are not refined.
      {{1.0, 0.5, 0.2, 0.1, 0.0}, -2.0},
      {{0.0, 0.1, 0.2, 0.5, 1.0}, 2.0},
      // y- = 0.2, y0 = 0.9, y+ = 0.8 at entry 3 of 7: den = 2 (1.8 - 1.0) = 1.6, delta = 0.375.
      {{0.0, 0.1, 0.2, 0.9, 0.8, 0.1, 0.0}, 0.375},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(Peaks(t, c.w, kDelayMode)[0], c.lagSamples / 1000.0, 1e-15) << c.lagSamples;
  }
}

TEST(SearchPeaks, AngleModeMapsLagOverTheOuterSpan) {
  // Positive lag: the last microphone hears first, so the direction is negative.
  struct Case {
    int32_t peak;
    double degrees;
  };
  TestEffect t(HalfPerSample());
  for (const Case c :
       {Case{2, 0.0}, Case{3, -30.0}, Case{1, 30.0}, Case{4, -90.0}, Case{0, 90.0}}) {
    std::vector<double> w(5, 0.1);
    w[c.peak] = 1.0;
    EXPECT_NEAR(Peaks(t, w, kAngleMode)[0], c.degrees, 1e-12) << c.peak;
  }
  // The span is numMics - 1 spacings: with three microphones a one-sample lag reads asin(0.25).
  TestShape three = HalfPerSample();
  three.numMics = 3;
  TestEffect wide(three);
  std::vector<double> w(5, 0.1);
  w[3] = 1.0;
  EXPECT_NEAR(Peaks(wide, w, kAngleMode)[0], -57.29577951308232 * std::asin(0.25), 1e-12);
}

TEST(SearchPeaks, SlotsTakeTheStrongestPeaksEarliestFirst) {
  TestEffect t(HalfPerSample(3));
  // Maxima at entries 1 (0.6), 3 (0.9) and 5 (0.6): equal values fill slots by position.
  const std::vector<double> w{0.1, 0.6, 0.1, 0.9, 0.1, 0.6, 0.1};
  const auto out = Peaks(t, w, kDelayMode);
  EXPECT_DOUBLE_EQ(out[0], 0.0);
  EXPECT_DOUBLE_EQ(out[1], -2.0 / 1000.0);
  EXPECT_DOUBLE_EQ(out[2], 2.0 / 1000.0);
}

TEST(SearchPeaks, TakenPeaksOutrankNegativeOnesAndRepeat) {
  TestEffect t(HalfPerSample(4));
  // Maxima at entries 1 (0.5), 3 (-0.1) and 5 (0.7). Taken maxima become 0 and so outrank the
  // negative one: the last two slots repeat the taken maximum at the smallest position.
  const std::vector<double> w{-0.3, 0.5, -0.3, -0.1, -0.3, 0.7, -0.3};
  EXPECT_EQ(Peaks(t, w, kDelayMode), (std::vector<double>{0.002, -0.002, -0.002, -0.002}));
}

TEST(SearchPeaks, EndsNeedAStrictStepAndPlateausCountEveryEntry) {
  TestEffect t(HalfPerSample(3));
  // Flat ends are no maxima; the plateau at entries 2 and 3 gives two equal maxima, each refined
  // half a sample towards the other, and the step up to the flat entries 5, 6 gives a third.
  const std::vector<double> w{0.5, 0.5, 1.0, 1.0, 0.25, 0.5, 0.5};
  EXPECT_EQ(Peaks(t, w, kDelayMode), (std::vector<double>{-0.0005, -0.0005, 0.0025, -1.0}));
}

TEST(SearchPeaks, NotANumberIsNeverAPeak) {
  TestEffect t(HalfPerSample(1));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Entry 2 holds the largest value, but its comparison with the NaN beside it fails, so the
  // maximum at entry 5 is reported.
  const std::vector<double> w{0.1, nan, 0.9, 0.2, 0.1, 0.8, 0.1};
  EXPECT_DOUBLE_EQ(Peaks(t, w, kDelayMode)[0], 0.002);
  // No maximum at all: position 0 (lag -2, u = -1) is taken.
  const std::vector<double> v{0.1, 0.2, 0.8, nan, 0.1};
  EXPECT_DOUBLE_EQ(Peaks(t, v, kAngleMode)[0], 90.0);
}

TEST(SearchMinima, DeepestMinimaWithPositiveAngleForPositiveLag) {
  TestEffect t(HalfPerSample(2));
  // Minima at entries 1 (0.2) and 3 (-0.4); a positive lag means microphone 0 hears first.
  const std::vector<double> w{0.6, 0.2, 0.6, -0.4, 0.6};
  const auto out = Minima(t, w);
  EXPECT_NEAR(out[0], 30.0, 1e-12);
  EXPECT_NEAR(out[1], -30.0, 1e-12);
  // Refinement: y- = 0.6, y0 = 0.2, y+ = 0.4 at entry 2 of 5: den = 2 (0.4 - 1.0) = -1.2 and
  // delta = -0.2 / -1.2 = 1/6, so u = 0.5 / 6.
  TestEffect one(HalfPerSample(1));
  EXPECT_NEAR(Minima(one, {0.9, 0.6, 0.2, 0.4, 0.9})[0], 57.29577951308232 * std::asin(0.5 / 6.0),
              1e-12);
}

TEST(SearchMinima, FewerMinimaThanSourcesRepeatTheEarliest) {
  TestEffect t(HalfPerSample(4));
  // Minima at entries 1 (-0.5) and 3 (-0.9); once both carry the marker 1e10, the earliest wins.
  const std::vector<double> w{0.0, -0.5, 0.0, -0.9, 0.0};
  const auto out = Minima(t, w);
  EXPECT_NEAR(out[0], 30.0, 1e-12);
  EXPECT_NEAR(out[1], -30.0, 1e-12);
  EXPECT_NEAR(out[2], -30.0, 1e-12);
  EXPECT_NEAR(out[3], -30.0, 1e-12);
}

TEST(SearchPeaks, NoDirectionIsEverNotANumber) {
  // Where the angle formula would divide by zero, or a one-entry window leaves nothing to
  // compare, the direction reads 0 degrees; a delay needs only the sampling rate.
  struct Case {
    double micDistance;
    int32_t sampleRate;
    std::vector<double> w;
    double delay;
  };
  const Case cases[] = {
      {0.6874, 1000, {0.7}, 0.0},
      {0.0, 1000, {0.1, 0.1, 0.9, 0.1, 0.0}, 0.0},
      {0.0, 1000, {0.1, 0.1, 0.1, 0.9, 0.1}, 0.001},
      {0.6874, 0, {0.1, 0.1, 0.1, 0.9, 0.1}, 0.0},
  };
  for (const Case& c : cases) {
    TestShape shape = HalfPerSample(2);
    shape.micDistance = c.micDistance;
    shape.sampleRate = c.sampleRate;
    TestEffect t(shape);
    const auto angles = Peaks(t, c.w, kAngleMode);
    const auto delays = Peaks(t, c.w, kDelayMode);
    const auto minima = Minima(t, c.w);
    for (int s = 0; s < 2; ++s) {
      EXPECT_EQ(angles[s], 0.0) << c.micDistance << " " << c.sampleRate << " " << c.w.size();
      EXPECT_EQ(minima[s], 0.0) << c.micDistance << " " << c.sampleRate << " " << c.w.size();
    }
    EXPECT_EQ(delays[0], c.delay) << c.micDistance << " " << c.sampleRate << " " << c.w.size();
  }
}

TEST(SearchPeaks, WindowLongerThanTheBlockIsSearchedWhole) {
  TestShape shape = HalfPerSample(1);
  shape.blockLength = 16;
  TestEffect t(shape);
  // 41 entries, lag 0 at entry 20; the only peak lies at lag +9, beyond the first 16 entries.
  std::vector<double> w(41, 0.0);
  w[28] = 0.5;
  w[29] = 1.0;
  w[30] = 0.75;
  EXPECT_NEAR(Peaks(t, w, kDelayMode)[0], (9.0 + 1.0 / 6.0) / 1000.0, 1e-15);
  std::vector<double> v(41, 1.0);
  v[3] = -1.0;
  EXPECT_NEAR(Minima(t, v)[0], 90.0 * -1.0, 1e-12);  // lag -17 saturates
}

}  // namespace
