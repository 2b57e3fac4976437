// simulate writes the scene as a WAV file with its description in the metadata, and the true
// directions beside it.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "command_runner.h"

namespace commandtest {
namespace {

TEST(Simulate, WritesTheRecordingAndItsTruth) {
  // Each source is a pair of start and end direction in degrees; a source that stands still has
  // the same value twice. comment is a part of the text expected in the WAV metadata, not all of
  // it.
  struct Case {
    std::vector<std::string> extra;
    int mics, rate;
    double seconds;
    std::vector<std::pair<double, double>> sources;
    std::string comment;
  };
  // The first scene gives neither microphones nor rate and so checks the defaults of 4 and 48000
  // Hz with one moving source. The second sets them all and has two sources that stand still.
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
    // Four microphones marks the first scene, whose extra options give no duration; the second
    // brings its own --seconds.
    if (c.mics == 4) args.insert(args.end(), {"--seconds", "2"});
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const Outcome o = RunBearingscan(args, folder.path());
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.errLines().size(), 1u) << o.err;

    // libsndfile wants the format field to be zero when a file is opened for reading, hence the
    // empty braces.
    SF_INFO info{};
    SNDFILE* file = sf_open((folder / "scene.wav").c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(info.channels, c.mics);
    EXPECT_EQ(info.samplerate, c.rate);
    // This comes to 96000 frames for the first scene and 24000 for the second; rounding keeps a
    // product just under a whole number from losing a frame.
    EXPECT_EQ(info.frames, std::lround(c.seconds * c.rate));
    // The text belongs to the open file, so it is used before sf_close.
    const char* comment = sf_get_string(file, SF_STR_COMMENT);
    ASSERT_NE(comment, nullptr);
    EXPECT_NE(std::string(comment).find(c.comment), std::string::npos) << comment;
    // sf_readf_double counts in frames but fills one value per channel, so the buffer needs frames
    // times channels.
    std::vector<double> samples(static_cast<size_t>(info.frames * info.channels));
    sf_readf_double(file, samples.data(), info.frames);
    sf_close(file);
    // The peak is taken over all channels together, so a single channel need not reach 0.5.
    double peak = 0.0;
    for (double v : samples) peak = std::max(peak, std::abs(v));
    EXPECT_NEAR(peak, 0.5, 1e-6);  // the simulator's full-scale level

    // The truth: the scene described in '#' lines, then a row every 10 ms with directions
    // moving linearly from start to end, every source sounding throughout.
    std::vector<std::string> lines = Lines(ReadFile(folder / "scene.truth.csv"));
    std::vector<std::string> description;
    // The description lines are moved out of the way, which leaves the column header at lines[0]
    // and the first data row at lines[1].
    while (!lines.empty() && lines.front().rfind("#", 0) == 0) {
      description.push_back(lines.front());
      lines.erase(lines.begin());
    }
    ASSERT_GE(description.size(), 3u);
    EXPECT_EQ(description[1], "# room: none (free field, plane waves)");
    // Rows run from 0 to the end with both included, plus the header: 2 s gives 200 + 1 + 1 = 202
    // lines, 1.5 s gives 152.
    ASSERT_EQ(lines.size(), static_cast<size_t>(std::lround(c.seconds * 100)) + 2);
    std::string header = "time_s";
    for (size_t s = 0; s < c.sources.size(); ++s) {
      header +=
          ",source" + std::to_string(s + 1) + "_deg,source" + std::to_string(s + 1) + "_active";
    }
    EXPECT_EQ(lines[0], header);
    for (size_t i = 1; i < lines.size(); ++i) {
      const std::vector<std::string> cells = SplitCsvRow(lines[i]);
      // One time cell is followed by a direction and an active cell for each source, so two
      // sources make 5 cells.
      ASSERT_EQ(cells.size(), 2 * c.sources.size() + 1);
      const double t = std::strtod(cells[0].c_str(), nullptr);
      EXPECT_NEAR(t, static_cast<double>(i - 1) * 0.01, 1e-12);
      for (size_t s = 0; s < c.sources.size(); ++s) {
        // For the source moving from -60 to 60 in 2 s, the row at 0.5 s must read -60 + 120 * 0.5
        // / 2 = -30.
        const auto [start, end] = c.sources[s];
        EXPECT_NEAR(std::strtod(cells[2 * s + 1].c_str(), nullptr),
                    start + (end - start) * t / c.seconds, 1e-9);
        EXPECT_EQ(cells[2 * s + 2], "1");
      }
    }
  }
}

TEST(Simulate, SameSeedSameRecording) {
  ScratchFolder folder;
  // Only the name, the seed and the quiet flag vary. An ASSERT inside the lambda leaves the lambda
  // alone, so a failed run shows up again in the file comparisons.
  auto make = [&](const std::string& name, const std::string& seed, bool quiet = false) {
    std::vector<std::string> args = {"simulate", "-o",        name,  "--spacing",
                                     "0.04",     "--seconds", "0.5", "--source",
                                     "10:-10",   "--seed",    seed};
    if (quiet) args.push_back("--quiet");
    const Outcome o = RunBearingscan(args, folder.path());
    ASSERT_EQ(o.status, 0) << o.err;
    // Its summary names what it wrote, unless asked to be quiet.
    EXPECT_EQ(o.err.empty(), quiet) << o.err;
  };
  make("a.wav", "5");
  make("b.wav", "5", true);
  make("c.wav", "6");
  // Whole files are compared, metadata included, so neither the output name nor --quiet may leave
  // a trace in the recording.
  EXPECT_EQ(ReadFile(folder / "a.wav"), ReadFile(folder / "b.wav"));
  EXPECT_NE(ReadFile(folder / "a.wav"), ReadFile(folder / "c.wav"));
}

// The sounding intervals a truth file's description gives for source `source` (1-based).
std::vector<std::pair<double, double>> SoundingIn(const std::string& truth, int source) {
  // Reads pairs of numbers after the word "sounding" on the source's line: "0.2-1.1, 1.5-2.4 s"
  // would give (0.2, 1.1) and (1.5, 2.4). The result is empty if no line describes the source.
  std::vector<std::pair<double, double>> intervals;
  for (const std::string& line : Lines(truth)) {
    // The colon is part of the prefix so that source 1 does not also match source 10.
    const std::string prefix = "# source " + std::to_string(source) + ":";
    if (line.rfind(prefix, 0) != 0) continue;
    // 9 is the length of "sounding " with its space; a line that matches the prefix must contain
    // that word.
    std::string rest = line.substr(line.find("sounding ") + 9);
    size_t at = 0;
    while (at < rest.size()) {
      char* end = nullptr;
      const double a = std::strtod(rest.c_str() + at, &end);
      // The + 1 steps over the single character between start and end, so a dash there is not
      // taken for a minus sign.
      const double b = std::strtod(end + 1, &end);
      intervals.emplace_back(a, b);
      // Two characters are skipped to reach the next pair, a comma and a space. If the first of
      // them is already a space, the unit follows and the list is finished.
      at = static_cast<size_t>(end - rest.c_str()) + 2;
      if (rest[at - 2] == ' ') break;
    }
  }
  return intervals;
}

TEST(Simulate, RoomSceneInAnyFormatWithItsTruth) {
  ScratchFolder folder;
  const Outcome o = RunBearingscan(
      {"simulate",    "-o",          "room.flac", "--sample-format", "16",    "--spacing",
       "0.045",       "--mics",      "4",         "--rate",          "16000", "--seconds",
       "5",           "--room",      "6x5x3",     "--rt60",          "0.4",   "--array-position",
       "2.5,2,1.2",   "--array-yaw", "30",        "--source",        "40@2",  "--source",
       "-25@1.5,1.6", "--signal",    "speech",    "--bursts"},
      folder.path());
  ASSERT_EQ(o.status, 0) << o.err;
  SF_INFO info{};
  SNDFILE* file = sf_open((folder / "room.flac").c_str(), SFM_READ, &info);
  ASSERT_NE(file, nullptr);
  // The container follows from the .flac ending and the sample width from --sample-format.
  EXPECT_EQ(info.format, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
  EXPECT_EQ(info.channels, 4);
  // 5 s at 16000 Hz.
  EXPECT_EQ(info.frames, 80000);
  sf_close(file);

  const std::string truth = ReadFile(folder / "room.truth.csv");
  for (const char* part :
       {"# room: 6 x 5 x 3 m", "RT60 0.4 s", "centre at 2.5, 2, 1.2 m, yaw 30 deg",
        "# source 2: speech in bursts, -25 deg, 1.5 m away, 1.6 m high"}) {
    EXPECT_NE(truth.find(part), std::string::npos) << part << "\n" << truth;
  }
  // The active column agrees with the sounding intervals of the description, and there are
  // pauses.
  for (int source : {1, 2}) {
    const auto intervals = SoundingIn(truth, source);
    // Two intervals or more mean at least one pause between bursts.
    ASSERT_GE(intervals.size(), 2u) << truth;
    size_t on = 0, off = 0;
    for (const std::string& line : Lines(truth)) {
      // Leaves out blank lines, the description and the header, which starts with the t of time_s.
      if (line.empty() || line[0] == '#' || line[0] == 't') continue;
      const std::vector<std::string> cells = SplitCsvRow(line);
      const double t = std::strtod(cells[0].c_str(), nullptr);
      bool inside = false;
      for (const auto& [a, b] : intervals) inside = inside || (t >= a - 1e-4 && t <= b + 1e-4);
      // Rows within 0.2 ms of an interval's end are not judged, as a tiny difference in the
      // printed times could put them on either side. This margin is wider than the 0.1 ms allowed
      // above, so that allowance alone never decides a row.
      bool edge = false;
      for (const auto& [a, b] : intervals)
        edge = edge || std::abs(t - a) < 2e-4 || std::abs(t - b) < 2e-4;
      if (edge) continue;
      // With sources counted from 1, the active cell of source 1 is at index 2 and that of source
      // 2 at index 4.
      EXPECT_EQ(cells[static_cast<size_t>(2 * source)], inside ? "1" : "0") << t;
      (inside ? on : off) += 1;
    }
    // With a row every 10 ms, this asks for more than 1 s of sound and more than 0.2 s of pauses,
    // so the agreement above cannot pass on a column that never changes.
    EXPECT_GT(on, 100u);
    EXPECT_GT(off, 20u);
  }
}

TEST(Simulate, ARecordingAsTheSignal) {
  ScratchFolder folder;
  WritePcmWav(folder / "voice.wav", 1, 16000, 8000);
  // Two runs with the same options and no seed given must give identical files, and the truth
  // names the recording where it would otherwise name the kind of signal.
  auto run = [&](const std::string& out) {
    return RunBearingscan(
        {"simulate", "-o", out, "--spacing", "0.05", "--rate", "16000", "--seconds", "1.2",
         "--room", "5x4x3", "--rt60", "0.3", "--source", "20", "--signal", "voice.wav"},
        folder.path());
  };
  const Outcome a = run("a.wav"), b = run("b.wav");
  ASSERT_EQ(a.status, 0) << a.err;
  ASSERT_EQ(b.status, 0) << b.err;
  EXPECT_EQ(ReadFile(folder / "a.wav"), ReadFile(folder / "b.wav"));
  EXPECT_NE(ReadFile(folder / "a.truth.csv").find("source 1: voice.wav, 20 deg"),
            std::string::npos);
}

TEST(Simulate, BadValuesAreNamedInOneLine) {
  struct Case {
    std::vector<std::string> args;
    std::string named;
  };
  // Each case must fail for the option it names, so the rest has to be valid. The 1 m room puts
  // the array at its centre, where 4 microphones 0.2 m apart span 0.2 to 0.8 m. Twelve of them
  // span 2.2 m, more than a side of the 2 m room. A source 9 m away is outside a 6x5x3 room
  // wherever the array stands, as its longest diagonal is about 8.4 m. --rt60 and a source
  // distance are refused when no --room is given.
  const Case cases[] = {
      {{"--room", "6x5"}, "--room 6x5"},
      {{"--room", "6x5x-3"}, "--room 6x5x-3"},
      {{"--room", "6x5x3", "--rt60", "4"}, "--rt60 4"},
      {{"--room", "1x1x1", "--rt60", "2.9", "--array-position", "0.5,0.5,0.5"}, "--rt60 2.9"},
      {{"--room", "6x5x3", "--array-position", "7,1,1"}, "--array-position 7,1,1"},
      {{"--room", "6x5x3", "--source", "10@9"}, "--source 10@9"},
      {{"--room", "6x5x3", "--source", "10@2,3.5"}, "--source 10@2,3.5"},
      {{"--room", "2x2x2", "--mics", "12"}, "--spacing"},
      {{"--room", "6x5x3", "--absorption", "0.2,0.3"}, "--absorption 0.2,0.3"},
      {{"--rt60", "0.3"}, "--rt60"},
      {{"--source", "10@2"}, "--source 10@2"},
      {{"--sample-format", "12"}, "--sample-format 12"},
      {{"--signal", "missing.wav"}, "--signal missing.wav"},
      {{"--signal", "stereo.wav"}, "--signal stereo.wav"},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    WritePcmWav(folder / "stereo.wav", 2, 48000, 100);
    std::vector<std::string> args = {"simulate", "-o",        "s.wav", "--spacing",
                                     "0.2",      "--seconds", "0.5"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // A source is added only where the case has none, so that a case testing --source is not mixed
    // with a second one.
    if (std::find(c.args.begin(), c.args.end(), "--source") == c.args.end())
      args.insert(args.end(), {"--source", "10"});
    const Outcome o = RunBearingscan(args, folder.path());
    EXPECT_EQ(o.status, 2) << o.err;
    ASSERT_EQ(o.errLines().size(), 1u) << o.err;
    EXPECT_NE(o.err.find(c.named), std::string::npos) << o.err;
    // The values are refused before any output is left behind, neither the recording nor its
    // truth.
    EXPECT_FALSE(FileExists(folder / "s.wav"));
    EXPECT_FALSE(FileExists(folder / "s.truth.csv"));
  }
}

TEST(Simulate, RefusesUpFrontWhatTheFormatCannotHold) {
  ScratchFolder folder;
  // 500 channels of an hour at 768 kHz: terabytes, more than AIFF's 4 GB.
  const Outcome o =
      RunBearingscan({"simulate", "-o", "huge.aiff", "--spacing", "0.01", "--mics", "500", "--rate",
                      "768000", "--seconds", "3600", "--source", "10"},
                     folder.path());
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.err.find("-o huge.aiff"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("4 GB"), std::string::npos) << o.err;
  EXPECT_TRUE(FolderEntries(folder.path()).empty());
  // The ending of the name chooses the format, so an unknown one is reported as a bad value of -o.
  const Outcome unknown = RunBearingscan(
      {"simulate", "-o", "scene.xyz", "--spacing", "0.05", "--source", "10"}, folder.path());
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("-o scene.xyz"), std::string::npos) << unknown.err;
}

TEST(Simulate, MemoryDoesNotGrowWithTheDuration) {
  // A room scene rendered and written a chunk at a time: ten times the duration, about the same
  // peak memory.
  ScratchFolder folder;
  // The lambda returns a value, which rules out ASSERT, as that needs a void function; a failed
  // run is reported and the test goes on.
  auto peak = [&](const std::string& seconds) {
    const Outcome o = RunBearingscan(
        {"simulate", "-o",       "long.wav",  "--spacing", "0.05",   "--mics",   "8",
         "--rate",   "16000",    "--seconds", seconds,     "--room", "5x4x3",    "--rt60",
         "0.3",      "--source", "30@2",      "--source",  "-20@2",  "--signal", "speech"},
        folder.path());
    EXPECT_EQ(o.status, 0) << o.err;
    return o.peakKilobytes;
  };
  const long short6 = peak("6"), long60 = peak("60");
  std::printf("peak memory: %ld kB for 6 s, %ld kB for 60 s\n", short6, long60);
  // A reading of zero would mean nothing was measured, and the ratio below would say nothing.
  ASSERT_GT(short6, 0);
  // Keeping the extra 54 s in memory as 4-byte floats would take 8 * 16000 * 54 * 4 bytes, about
  // 28 MB; the limit allows 10 percent over the short run.
  EXPECT_LT(static_cast<double>(long60), 1.1 * static_cast<double>(short6))
      << short6 << " kB for 6 s, " << long60 << " kB for 60 s";
}

}  // namespace
}  // namespace commandtest
