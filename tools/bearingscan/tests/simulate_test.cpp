// simulate writes the scene as a WAV file with its description in the metadata, and the true
// directions beside it.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdlib>

#include "command_runner.h"

namespace commandtest {
namespace {

TEST(Simulate, WritesTheRecordingAndItsTruth) {
  struct Case {
    std::vector<std::string> extra;
    int mics, rate;
    double seconds;
    std::vector<std::pair<double, double>> sources;
    std::string comment;
  };
  for (const Case& c : {Case{{"--source", "-60:60", "--signal", "speech"},
                             4,
                             48000,
                             2.0,
                             {{-60.0, 60.0}},
                             "source 1 speech -60 to 60 deg"},
                        Case{{"--source", "20", "--source", "-35", "--mics", "6", "--rate", "16000",
                              "--seconds", "1.5", "--snr", "10", "--signal", "tone"},
                             6,
                             16000,
                             1.5,
                             {{20.0, 20.0}, {-35.0, -35.0}},
                             "6 microphones 0.05 m apart, 16000 Hz, 1.5 s, SNR 10 dB, seed 1; "
                             "source 1 tone 20 deg; source 2 tone -35 deg"}}) {
    ScratchFolder folder;
    std::vector<std::string> args = {"simulate", "-o", "scene.wav", "--spacing", "0.05"};
    if (c.mics == 4) args.insert(args.end(), {"--seconds", "2"});
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const Outcome o = RunBearingscan(args, folder.path());
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.errLines().size(), 1u) << o.err;

    SF_INFO info{};
    SNDFILE* file = sf_open((folder / "scene.wav").c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(info.channels, c.mics);
    EXPECT_EQ(info.samplerate, c.rate);
    EXPECT_EQ(info.frames, std::lround(c.seconds * c.rate));
    const char* comment = sf_get_string(file, SF_STR_COMMENT);
    ASSERT_NE(comment, nullptr);
    EXPECT_NE(std::string(comment).find(c.comment), std::string::npos) << comment;
    std::vector<double> samples(static_cast<size_t>(info.frames * info.channels));
    sf_readf_double(file, samples.data(), info.frames);
    sf_close(file);
    double peak = 0.0;
    for (double v : samples) peak = std::max(peak, std::abs(v));
    EXPECT_NEAR(peak, 0.5, 1e-6);  // the simulator's full-scale level

    // The truth: a row every 10 ms, directions moving linearly from start to end.
    const std::vector<std::string> lines = Lines(ReadFile(folder / "scene.truth.csv"));
    ASSERT_EQ(lines.size(), static_cast<size_t>(std::lround(c.seconds * 100)) + 2);
    std::string header = "time_s";
    for (size_t s = 0; s < c.sources.size(); ++s)
      header += ",source" + std::to_string(s + 1) + "_deg";
    EXPECT_EQ(lines[0], header);
    for (size_t i = 1; i < lines.size(); ++i) {
      const std::vector<std::string> cells = SplitCsvRow(lines[i]);
      ASSERT_EQ(cells.size(), c.sources.size() + 1);
      const double t = std::strtod(cells[0].c_str(), nullptr);
      EXPECT_NEAR(t, static_cast<double>(i - 1) * 0.01, 1e-12);
      for (size_t s = 0; s < c.sources.size(); ++s) {
        const auto [start, end] = c.sources[s];
        EXPECT_NEAR(std::strtod(cells[s + 1].c_str(), nullptr),
                    start + (end - start) * t / c.seconds, 1e-9);
      }
    }
  }
}

TEST(Simulate, SameSeedSameRecording) {
  ScratchFolder folder;
  auto make = [&](const std::string& name, const std::string& seed) {
    const Outcome o = RunBearingscan({"simulate", "-o", name, "--spacing", "0.04", "--seconds",
                                      "0.5", "--source", "10:-10", "--seed", seed},
                                     folder.path());
    ASSERT_EQ(o.status, 0) << o.err;
  };
  make("a.wav", "5");
  make("b.wav", "5");
  make("c.wav", "6");
  EXPECT_EQ(ReadFile(folder / "a.wav"), ReadFile(folder / "b.wav"));
  EXPECT_NE(ReadFile(folder / "a.wav"), ReadFile(folder / "c.wav"));
}

}  // namespace
}  // namespace commandtest
