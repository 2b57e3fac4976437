// The work budget: the corners of the settings refused or admitted as their cost demands, the
// configurations meant to run live admitted with a margin of 4, and the estimate growing with
// every setting that adds work.
#include "config/work_budget.h"

#include <string>

#include <gtest/gtest.h>

#include "config/geometry.h"

namespace {

struct Shape {
  std::string name;
  int32_t code, mics;
  double spacing;
  int32_t rate = 48000, block = 1024, interval = 1;
  uint8_t cepstral = 0, whitening = 0;
};

Settings SettingsOf(const Shape& c) {
  Settings s{};
  s.algorithm = c.code;
  s.numMics = c.mics;
  s.micDistance = c.spacing;
  s.sampleRate = c.rate;
  s.blockLength = c.block;
  s.hostBufferLength = 4096;
  s.updateInterval = c.interval;
  s.cepstralPrefilter = c.cepstral;
  s.preWhitening = c.whitening;
  s.numSources = 1;
  RecomputeGeometry(s);
  return s;
}

TEST(WorkBudget, CornersOfTheSettings) {
  struct Case {
    Shape shape;
    bool fits;
  };
  const Case cases[] = {
      // Two-microphone methods read the outer pair only: every corner fits.
      {{"gcc, 500 microphones", 1, 500, 0.01}, true},
      {{"phat, 2 microphones 100 m apart", 4, 2, 100.0}, true},
      {{"eckart, 2 microphones 100 m apart at 192 kHz", 64, 2, 100.0, 192000}, true},
      {{"scot, cepstral, 500 microphones, longest block", 2, 500, 0.01, 48000, 1 << 16, 1, 1},
       true},
      // Time delays of every pair: all pairs of 500 microphones are far too many.
      {{"tde, 2 microphones 100 m apart", 16, 2, 100.0}, true},
      {{"tde, 500 microphones", 16, 500, 0.01}, false},
      // The matrix methods scan every candidate lag with a matrix of the microphone count.
      {{"mccc, 8 microphones 100 m apart", 8, 8, 100.0}, false},
      {{"entropy, 8 microphones 100 m apart", 32, 8, 100.0}, false},
      {{"mccc, 2 microphones 100 m apart at 96 kHz", 8, 2, 100.0, 96000}, false},
      {{"mccc, 477 microphones", 8, 477, 0.01}, false},
      {{"entropy, 500 microphones, update interval 50", 32, 500, 0.01, 48000, 1024, 50}, false},
      {{"mccc, no spacing, 64 microphones", 8, 64, 0.0}, true},
      // A host that reports no rate is budgeted at the lowest rate, not at none.
      {{"mccc, 477 microphones, no rate", 8, 477, 0.01, 0}, false},
      {{"gcc, no rate", 1, 4, 0.01, 0}, true},
      // A code outside the offered seven costs what its bits select.
      {{"code 40: both matrix branches, 477 microphones", 40, 477, 0.01}, false},
      {{"code 128: no branch, 500 microphones", 128, 500, 100.0}, true},
  };
  for (const Case& c : cases) {
    const Settings s = SettingsOf(c.shape);
    EXPECT_EQ(FitsWorkBudget(s), c.fits)
        << c.shape.name << ": " << WorkPerSecond(s) << " operations a second";
  }
}

// The configurations the engine is to run live, at real time or faster, on one core (48 kHz,
// 5 cm, blocks of 1024, update interval 1): each passes with four times its work.
TEST(WorkBudget, LiveConfigurationsFitWithAMarginOfFour) {
  const Shape live[] = {
      {"phat, 4 microphones", 4, 4, 0.05},
      {"phat, cepstral, 4 microphones", 4, 4, 0.05, 48000, 1024, 1, 1},
      {"tde, 4 microphones", 16, 4, 0.05},
      {"tde, 16 microphones", 16, 16, 0.05},
      {"mccc, 4 microphones", 8, 4, 0.05},
      {"mccc, 16 microphones", 8, 16, 0.05},
      {"mccc, 32 microphones", 8, 32, 0.05},
      {"mccc, 32 microphones, pre-whitened", 8, 32, 0.05, 48000, 1024, 1, 0, 1},
      {"entropy, 4 microphones", 32, 4, 0.05},
      {"entropy, 16 microphones", 32, 16, 0.05},
      {"entropy, 32 microphones", 32, 32, 0.05},
  };
  for (const Shape& shape : live) {
    const Settings s = SettingsOf(shape);
    EXPECT_LE(4.0 * WorkPerSecond(s), kWorkBudgetPerSecond) << shape.name;
  }
}

TEST(WorkBudget, EveryCostlySettingAddsWork) {
  const Shape base{"base", 32, 8, 0.05};
  const double baseWork = WorkPerSecond(SettingsOf(base));
  struct Change {
    const char* name;
    Shape shape;
  };
  const Change changes[] = {
      {"more microphones", {"", 32, 9, 0.05}},
      {"a wider spacing", {"", 32, 8, 0.1}},
      {"a higher rate", {"", 32, 8, 0.05, 96000}},
      {"pre-whitening", {"", 32, 8, 0.05, 48000, 1024, 1, 0, 1}},
      {"the cepstral pre-filter", {"", 32, 8, 0.05, 48000, 1024, 1, 1}},
  };
  for (const Change& c : changes) EXPECT_GT(WorkPerSecond(SettingsOf(c.shape)), baseWork) << c.name;
  EXPECT_LT(WorkPerSecond(SettingsOf({"", 32, 8, 0.05, 48000, 1024, 4})), baseWork)
      << "a longer update interval";
  EXPECT_LT(WorkPerSecond(SettingsOf({"", 8, 8, 0.05})), baseWork) << "mccc against entropy";
}

}  // namespace
