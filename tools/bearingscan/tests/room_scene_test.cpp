// The plug-in's methods in simulated rooms, through the command as a user runs them: an
// anechoic room at far range gives what the free field gives, directions hold through a pause
// in a reverberant room, and the best methods find two sources in a moderately live one.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "analysis/results_table.h"
#include "analysis/scoring.h"
#include "analysis/truth_track.h"
#include "command_runner.h"

namespace commandtest {
namespace {

const std::vector<std::string> kPluginMethods = {"gcc",  "scot", "phat",   "eckart",
                                                 "tde", "mccc", "entropy"};

void RunOk(const std::vector<std::string>& args, const ScratchFolder& folder) {
  const Outcome o = RunBearingscan(args, folder.path());
  ASSERT_EQ(o.status, 0) << o.err;
}

std::vector<analysis::ScoredBlock> Analyse(const ScratchFolder& folder, const std::string& wav,
                                           const std::string& method, int sources = 1) {
  const std::string table = wav + "-" + method + ".csv";
  RunOk({"analyze", wav, "--spacing", "0.05", "--method", method, "--sources",
       std::to_string(sources), "-q", "-o", table},
      folder);
  return analysis::ReadResults(folder / table).at(0).blocks;
}

TEST(RoomScenes, AnAnechoicRoomAtFarRangeMatchesTheFreeField) {
  // 15 m away the wave front's curvature across the 15 cm array moves no delay by more than
  // a hundredth of a sample, so every method should report what it reports for a plane wave.
  ScratchFolder folder;
  const std::vector<std::string> common = {"--mics", "4", "--spacing", "0.05", "--rate",
                                           "16000", "--seconds", "2", "--snr", "30"};
  std::vector<std::string> free = {"simulate", "-o", "free.wav", "--source", "25"};
  std::vector<std::string> room = {"simulate", "-o", "room.wav", "--room", "40x40x20",
                                   "--rt60", "0", "--array-position", "20,20,10",
                                   "--source", "25@15"};
  free.insert(free.end(), common.begin(), common.end());
  room.insert(room.end(), common.begin(), common.end());
  RunOk(free, folder);
  RunOk(room, folder);
  std::vector<std::string> methods = kPluginMethods;
  methods.push_back("srp");
  for (const std::string& method : methods) {
    const auto a = Analyse(folder, "free.wav", method);
    const auto b = Analyse(folder, "room.wav", method);
    ASSERT_EQ(a.size(), b.size()) << method;
    size_t compared = 0;
    for (size_t i = 0; i < a.size(); ++i) {
      // The averages settle in the first half second.
      if (a[i].start < 0.5 || std::isnan(a[i].directions[0])) continue;
      ASSERT_FALSE(std::isnan(b[i].directions[0])) << method << " block " << i;
      // Measured: at most 0.2 degrees apart (mccc, srp), 0.05 for the others.
      EXPECT_NEAR(a[i].directions[0], b[i].directions[0], 0.3) << method << " block " << i;
      ++compared;
    }
    EXPECT_GT(compared, a.size() / 2) << method;
  }
}

TEST(RoomScenes, DirectionsHoldThroughAPauseInAReverberantRoom) {
  // Noise in talk-spurts at RT60 0.3 s: once the reverberation has died away in a pause, the
  // activity detector takes no block as active and each method holds its last direction.
  ScratchFolder folder;
  RunOk({"simulate", "-o", "bursts.wav", "--mics", "4", "--spacing", "0.05", "--rate", "16000",
       "--seconds", "6", "--room", "6x5x3", "--rt60", "0.3", "--source", "-35@2", "--signal",
       "noise", "--bursts", "--snr", "30", "--seed", "3"},
      folder);
  const analysis::TruthTrack truth = analysis::ReadTruth(folder / "bursts.truth.csv");
  const std::vector<uint8_t>& on = truth.active[0];
  for (const std::string method : {"gcc", "phat", "mccc", "srp"}) {
    const std::string table = std::string("bursts-") + method + ".csv";
    RunOk({"analyze", "bursts.wav", "--spacing", "0.05", "--method", method, "-q", "-o", table},
        folder);
    const std::vector<std::string> rows = Lines(ReadFile(folder / table));
    size_t held = 0;
    for (size_t i = 1; i + 1 < truth.times.size(); ++i) {
      if (!(on[i - 1] && !on[i])) continue;  // a pause starts at times[i]
      const double quiet = truth.times[i] + 0.1;  // RT60 0.3 s: 20 dB down after 0.1 s
      size_t end = i;
      while (end < on.size() && !on[end]) ++end;
      if (end == on.size()) continue;
      std::string before;
      for (size_t r = 1; r < rows.size(); ++r) {
        const std::vector<std::string> cells = SplitCsvRow(rows[r]);
        const double start = std::stod(cells[1]), length = std::stod(cells[2]);
        if (start + length <= quiet) before = cells[4];
        if (start < quiet || start + length > truth.times[end]) continue;
        EXPECT_EQ(cells[3], "0") << method << " block at " << start << " s changed in a pause";
        EXPECT_EQ(cells[4], before) << method << " block at " << start << " s";
        ASSERT_FALSE(before.empty()) << method << ": no direction before the pause";
        ++held;
      }
    }
    EXPECT_GE(held, 5u) << method << ": the scene should hold pauses of several blocks";
  }
}

TEST(RoomScenes, TheBestMethodsFindTwoSourcesAtRt60OfAThirdOfASecond) {
  ScratchFolder folder;
  RunOk({"simulate", "-o", "two.wav", "--mics", "8", "--spacing", "0.05", "--rate", "16000",
       "--seconds", "6", "--room", "6x5x3", "--rt60", "0.3", "--source", "-35@2", "--source",
       "30@2.2", "--signal", "noise", "--bursts", "--snr", "20", "--seed", "5"},
      folder);
  // Measured: medians 0.4 to 1.3 degrees; the bound leaves room for rounding, not for a miss.
  for (const std::string method : {"gcc", "scot", "phat", "srp"}) {
    const std::string table = "two-" + method + ".csv";
    RunOk({"analyze", "two.wav", "--spacing", "0.05", "--method", method, "--sources", "2", "-q",
         "-o", table},
        folder);
    const Outcome score = RunBearingscan(
        {"score", table, "--truth", "two.truth.csv", "--skip", "0.5", "--json"}, folder.path());
    ASSERT_EQ(score.status, 0) << score.err;
    EXPECT_NE(score.out.find("\"found\": 2,"), std::string::npos) << method << score.out;
    const auto blocks = analysis::ReadResults(folder / table).at(0).blocks;
    const auto result = analysis::ScoreBlocks(blocks, analysis::ReadTruth(folder / "two.truth.csv"),
                                              {0.5});
    for (const analysis::SourceScore& s : result.sources)
      EXPECT_LT(s.medianError, 2.5) << method;
  }
}

}  // namespace
}  // namespace commandtest
