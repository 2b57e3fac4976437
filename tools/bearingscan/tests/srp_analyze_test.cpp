// analyze --method srp end to end: its directions in the same table as the plug-in's, its
// options, the plug-in's options it refuses, and the spatial map as a picture.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "command_runner.h"

namespace commandtest {
namespace {

// Each test gets a folder and a freshly simulated scene of its own, so tests can write files
// freely. If the simulation fails, the ASSERT in SetUp keeps the test body from running.
class SrpAnalyze : public ::testing::Test {
 protected:
  ScratchFolder folder;

  void SetUp() override {
    // 16 kHz, 4 microphones 5 cm apart: static sources at -35 and +25 degrees.
    const Outcome o =
        RunBearingscan({"simulate", "-o", "scene.wav", "--mics", "4", "--spacing", "0.05", "--rate",
                        "16000", "--seconds", "3", "--source", "-35", "--source", "25"},
                       folder.path());
    ASSERT_EQ(o.status, 0) << o.err;
  }
  // The table comes back in out unless extra holds -o; the summary of what ran is in err.
  Outcome Analyze(std::vector<std::string> extra) {
    std::vector<std::string> args = {"analyze", "scene.wav", "--spacing",
                                     "0.05",    "--method",  "srp"};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunBearingscan(args, folder.path());
  }
};

// The median of a CSV column over the rows of the last second (blocks of 1024 at 16 kHz).
double LateMedian(const std::string& csv, size_t column) {
  const std::vector<std::string> lines = Lines(csv);
  std::vector<double> values;
  for (size_t i = lines.size() > 16 ? lines.size() - 15 : 1; i < lines.size(); ++i) {
    const std::vector<std::string> cells = SplitCsvRow(lines[i]);
    // An empty cell means no direction, which atof would turn into a plausible 0 degrees.
    values.push_back(cells.at(column).empty() ? NAN : std::atof(cells[column].c_str()));
  }
  std::sort(values.begin(), values.end());
  // With no rows the result is NAN, which fails any EXPECT_NEAR.
  return values.empty() ? NAN : values[values.size() / 2];
}

TEST_F(SrpAnalyze, FindsBothSourcesAndSaysWhatRan) {
  const Outcome o = Analyze({"--sources", "2"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(Lines(o.out).at(0), "block,time_s,length_s,changed,source1_deg,source2_deg");
  // 48000 / 1024 is 46.9, so 46 blocks are reported and the last 896 samples are left out.
  EXPECT_EQ(Lines(o.out).size(), 1u + 46u);  // whole blocks of 1024 in 48000 samples
  // Slots fill in ascending order of direction; the peaks are pulled towards each other by
  // up to a few degrees on so small an array.
  EXPECT_NEAR(LateMedian(o.out, 4), -35.0, 3.0);
  EXPECT_NEAR(LateMedian(o.out, 5), 25.0, 3.0);
  // Four microphones make 4 * 3 / 2 = 6 pairs.
  EXPECT_NE(o.err.find("srp (steered response power over 6 microphone pairs, from analysis"),
            std::string::npos)
      << o.err;
  // These are the defaults, as the run sets none of them; 8000 Hz is the Nyquist frequency of this
  // scene.
  EXPECT_NE(o.err.find("200 to 8000 Hz, late reverberation taken out, averaged over 0.7 s"),
            std::string::npos)
      << o.err;
}

TEST_F(SrpAnalyze, ItsOptionsReachTheMethod) {
  // Every value differs from the default, so the summary and the JSON can only show them if the
  // options got through. With -o the table goes to the file and the summary still to the error
  // stream.
  const Outcome o =
      Analyze({"--average", "1.5", "--band", "300:6000", "--grid", "0.5", "--min-separation", "20",
               "--no-dereverb", "--block", "512", "-o", "out.json"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(
      o.err.find("300 to 6000 Hz, reverberation left in, averaged over 1.5 s, 0.5-degree grid"),
      std::string::npos)
      << o.err;
  const std::string json = ReadFile(folder / "out.json");
  EXPECT_NE(json.find("\"method\": \"srp\""), std::string::npos);
  EXPECT_NE(json.find("\"block_length\": 512"), std::string::npos);
}

TEST_F(SrpAnalyze, RefusesThePluginsOptionsAndBadSettings) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // The first seven options belong to the other methods and are refused even with usable values.
  // The rest are bad values: 9000 Hz is above the 8000 Hz Nyquist limit of a 16 kHz recording, and
  // 0.01 s is shorter than one block of 1024 samples, 0.064 s.
  const Case cases[] = {
      {{"--layout", "serial"}, "--layout belongs to the plug-in's methods"},
      {{"--source", "1"}, "--source belongs"},
      {{"--prewhiten"}, "--prewhiten belongs"},
      {{"--cepstral"}, "--cepstral belongs"},
      {{"--update-interval", "2"}, "--update-interval belongs"},
      {{"--smoothing", "0.5"}, "--smoothing belongs"},
      {{"--plugin", "other.so"}, "--plugin belongs"},
      {{"--band", "100:9000"}, "--band: the band's upper edge 9000 Hz lies above the Nyquist"},
      {{"--band", "100"}, "--band 100 must be LOW:HIGH"},
      {{"--grid", "0"}, "--grid: the grid step must be 0.1 to 10 degrees, not 0"},
      {{"--average", "0.01"}, "--average: the averaging time constant must be at least one block"},
      {{"--min-separation", "-1"}, "--min-separation:"},
      {{"--plot-map", "map.jpg"}, "--plot-map map.jpg must end in .png"},
  };
  for (const Case& c : cases) {
    const Outcome o = Analyze(c.args);
    EXPECT_EQ(o.status, 2) << c.args[0];
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
    // Nothing may reach standard output, so a refused run is not mistaken for an empty table.
    EXPECT_TRUE(o.out.empty()) << c.args[0];
  }
  // The refusal works the other way round too. Analyze always asks for srp, so this run is spelled
  // out in full.
  const Outcome o = RunBearingscan(
      {"analyze", "scene.wav", "--spacing", "0.05", "--method", "phat", "--average", "1"},
      folder.path());
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.err.find("--average is an option of --method srp only"), std::string::npos);
}

TEST_F(SrpAnalyze, DrawsTheMapAsAHeatMap) {
  // One run draws both pictures, the map and the tracks.
  const Outcome o = Analyze({"--sources", "2", "--plot-map", "map.png", "--plot", "tracks.png"});
  ASSERT_EQ(o.status, 0) << o.err;
  for (const char* name : {"map.png", "tracks.png"}) {
    const std::string png = ReadFile(folder / name);
    ASSERT_GT(png.size(), 10000u) << name;
    // A PNG file starts with one byte that is not text, followed by these three letters. The size
    // check before it rules out a file that is little more than a header.
    EXPECT_EQ(png.substr(1, 3), "PNG") << name;
  }
}

}  // namespace
}  // namespace commandtest
