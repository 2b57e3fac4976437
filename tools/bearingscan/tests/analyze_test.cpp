// The command end to end: simulate a scene, analyse it through the plug-in, and read back
// what it wrote (CSV, JSON, PNG), as a user would.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numeric>

#include "command_runner.h"

namespace commandtest {
namespace {

struct Table {
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
};

// The first line becomes the header and the others become rows; empty text gives an empty table.
Table ParseCsv(const std::string& text) {
  Table table;
  const std::vector<std::string> lines = Lines(text);
  if (lines.empty()) return table;
  table.header = SplitCsvRow(lines[0]);
  for (size_t i = 1; i < lines.size(); ++i) table.rows.push_back(SplitCsvRow(lines[i]));
  return table;
}

// Stricter than atof: the whole cell must be a number, so an empty cell or trailing text fails the
// test. The value parsed so far is still returned and the caller carries on.
double Number(const std::string& cell) {
  char* end = nullptr;
  const double v = std::strtod(cell.c_str(), &end);
  EXPECT_TRUE(!cell.empty() && *end == '\0') << "not a number: '" << cell << "'";
  return v;
}

// The index of a column, found by its name as every reader of the table finds it.
size_t Column(const Table& t, const std::string& name) {
  for (size_t i = 0; i < t.header.size(); ++i) {
    if (t.header[i] == name) return i;
  }
  ADD_FAILURE() << "no column " << name;
  return 0;
}

// The mean of a column over the rows from `fromRow` on.
double MeanOfColumn(const Table& t, size_t column, size_t fromRow) {
  double sum = 0.0;
  size_t count = 0;
  // Every cell from fromRow on must hold a number, as Number fails the test on an empty one. If no
  // row is left the mean is NAN, which fails any EXPECT_NEAR.
  for (size_t r = fromRow; r < t.rows.size(); ++r) {
    sum += Number(t.rows[r][column]);
    ++count;
  }
  return count ? sum / static_cast<double>(count) : NAN;
}

uint32_t BigEndian(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  // The cast to uint8_t keeps bytes from 0x80 up from being sign-extended and overwriting the
  // higher ones. A width of 1200 is stored as 00 00 04 B0: 4 x 256 + 176 = 1200. The caller makes
  // sure that at + 4 is within the string.
  for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<uint8_t>(bytes[at + i]);
  return v;
}

// Rewrites a recording in another format with libsndfile.
void Convert(const std::string& from, const std::string& to, int format) {
  // Zeroed because libsndfile wants the format field to be 0 when it opens a file for reading and
  // finds out the format itself.
  SF_INFO in{};
  SNDFILE* src = sf_open(from.c_str(), SFM_READ, &in);
  ASSERT_NE(src, nullptr);
  SF_INFO out{};
  out.samplerate = in.samplerate;
  out.channels = in.channels;
  out.format = format;
  SNDFILE* dst = sf_open(to.c_str(), SFM_WRITE, &out);
  ASSERT_NE(dst, nullptr) << sf_strerror(nullptr);
  // Room for 4096 frames, that is 4096 samples for each channel, as the readf and writef calls
  // count frames.
  std::vector<double> chunk(4096 * static_cast<size_t>(in.channels));
  sf_count_t n = 0;
  while ((n = sf_readf_double(src, chunk.data(), 4096)) > 0) sf_writef_double(dst, chunk.data(), n);
  sf_close(src);
  sf_close(dst);
}

// GoogleTest builds a new fixture object for each test, so each one starts with a scratch folder
// of its own and file names can be reused freely between tests.
class Analyze : public ::testing::Test {
 protected:
  ScratchFolder folder;

  // Four microphones 5 cm apart for two seconds, unless extra adds to that. A failed ASSERT
  // returns from this helper only, so the test itself goes on.
  void Simulate(const std::vector<std::string>& extra, const std::string& name = "scene.wav") {
    std::vector<std::string> args = {"simulate",  "-o",   name,        "--mics", "4",
                                     "--spacing", "0.05", "--seconds", "2"};
    args.insert(args.end(), extra.begin(), extra.end());
    const Outcome o = RunBearingscan(args, folder.path());
    ASSERT_EQ(o.status, 0) << o.err;
  }

  Outcome Run(const std::vector<std::string>& args) { return RunBearingscan(args, folder.path()); }
};

TEST_F(Analyze, RecoversAStaticSource) {
  // Every method, and the options that change how samples reach it. The mean over the second
  // half of the recording (after the smoothing has settled) is held within 1.5 degrees: the
  // outer pair spans about 21 samples at 48 kHz, one sample being 3 degrees near 30, and the
  // methods refine their peaks between whole lags.
  struct Case {
    std::string method;
    double degrees;
    std::vector<std::string> extra;
  };
  for (const Case& c :
       {Case{"gcc", 30.0, {}}, Case{"phat", -40.0, {}}, Case{"scot", 15.0, {}},
        Case{"eckart", -30.0, {}}, Case{"tde", -20.0, {}}, Case{"mccc", 30.0, {}},
        Case{"entropy", -40.0, {}}, Case{"mccc", -40.0, {"--prewhiten", "--update-interval", "4"}},
        Case{"gcc", 30.0, {"--cepstral"}}, Case{"gcc", 30.0, {"--mics", "3"}},
        Case{"tde", -40.0, {"--mics", "2"}}, Case{"gcc", 30.0, {"--full-scale", "32"}},
        Case{"tde", 30.0, {"--layout", "serial"}},
        Case{"phat", -40.0, {"--buffer", "1024", "--block", "512"}},
        Case{"phat", 10.0, {"--buffer", "512"}}}) {
    SCOPED_TRACE(c.method + " at " + std::to_string(c.degrees));
    // The scene is simulated with 4 microphones in every case and overwrites the one before. A
    // --mics 3 or --mics 2 in extra goes to analyze alone, which then has more channels than it is
    // told to use.
    Simulate({"--source", std::to_string(c.degrees)});
    std::vector<std::string> args = {"analyze", "scene.wav", "--spacing",
                                     "0.05",    "--method",  c.method};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const Outcome o = Run(args);
    ASSERT_EQ(o.status, 0) << o.err;
    const Table t = ParseCsv(o.out);
    // Enough rows for the second half to lie past the settling time: 2 s give 93 rows with blocks
    // of 1024.
    ASSERT_GT(t.rows.size(), 40u);
    EXPECT_NEAR(MeanOfColumn(t, Column(t, "source1_deg"), t.rows.size() / 2), c.degrees, 1.5);
    // The one line is the summary; any warning would add another.
    ASSERT_EQ(o.errLines().size(), 1u) << o.err;
    EXPECT_NE(o.err.find("blocks analysed"), std::string::npos) << o.err;
  }
}

TEST_F(Analyze, ReadsTheFormatsLibsndfileReads) {
  Simulate({"--source", "-25"});
  struct Case {
    std::string name;
    int format;
  };
  for (const Case& c : {Case{"pcm16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
                        Case{"pcm24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24},
                        Case{"int32.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_32},
                        Case{"scene.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16}}) {
    SCOPED_TRACE(c.name);
    Convert(folder / "scene.wav", folder / c.name, c.format);
    const Outcome o = Run({"analyze", c.name, "--spacing", "0.05"});
    ASSERT_EQ(o.status, 0) << o.err;
    const Table t = ParseCsv(o.out);
    EXPECT_EQ(t.rows.size(), 93u);  // 2 s at 48 kHz in blocks of 1024
    EXPECT_NEAR(MeanOfColumn(t, Column(t, "source1_deg"), t.rows.size() / 2), -25.0, 1.5);
  }
}

// Checks the table cell by cell, then uses it as the reference for the same run written to a CSV
// file and to a JSON file.
TEST_F(Analyze, CsvAndJsonShapes) {
  Simulate({"--source", "-30", "--source", "40"});
  const Outcome csv =
      Run({"analyze", "scene.wav", "--spacing", "0.05", "--sources", "2", "--block", "2048"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  const Table t = ParseCsv(csv.out);
  EXPECT_EQ(t.header, (std::vector<std::string>{"block", "time_s", "length_s", "changed",
                                                "source1_deg", "source2_deg"}));
  ASSERT_EQ(t.rows.size(), 46u);  // whole blocks of 2048 in 96000 samples
  for (size_t r = 0; r < t.rows.size(); ++r) {
    ASSERT_EQ(t.rows[r].size(), 6u);
    EXPECT_EQ(t.rows[r][0], std::to_string(r));
    // A block's time is that of its first sample: row 3 starts at 3 x 2048 / 48000 = 0.128 s.
    EXPECT_DOUBLE_EQ(Number(t.rows[r][1]), static_cast<double>(r) * 2048.0 / 48000.0);
    EXPECT_DOUBLE_EQ(Number(t.rows[r][2]), 2048.0 / 48000.0);
    EXPECT_TRUE(t.rows[r][3] == "0" || t.rows[r][3] == "1") << t.rows[r][3];
  }
  // Row 23 is the middle of the 46 rows. The two sources must stay in their own columns, as a swap
  // in the later half would pull both means away from their targets.
  EXPECT_NEAR(MeanOfColumn(t, 4, 23), -30.0, 2.0);
  EXPECT_NEAR(MeanOfColumn(t, 5, 23), 40.0, 2.0);

  // The same run written to files: the CSV file holds what stdout held; the JSON carries the
  // same values, digit for digit.
  ASSERT_EQ(Run({"analyze", "scene.wav", "--spacing", "0.05", "--sources", "2", "--block", "2048",
                 "-o", "out.csv"})
                .status,
            0);
  // Compares two separate runs byte for byte, so it also requires the analysis to give the same
  // result each time.
  EXPECT_EQ(ReadFile(folder / "out.csv"), csv.out);
  const Outcome json = Run({"analyze", "scene.wav", "--spacing", "0.05", "--sources", "2",
                            "--block", "2048", "--output", "out.json"});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_TRUE(json.out.empty());
  const std::string j = ReadFile(folder / "out.json");
  for (const char* key : {"\"sample_rate\": 48000", "\"block_length\": 2048",
                          "\"host_buffer\": 4096", "\"method\": \"gcc\"", "\"microphones\": 4",
                          "\"spacing_m\": 0.05", "\"sources\": 2", "\"blocks\": ["}) {
    EXPECT_NE(j.find(key), std::string::npos) << key;
  }
  for (size_t r = 0; r < t.rows.size(); ++r) {
    // A block without an estimate is an empty cell in the CSV and null in the JSON.
    auto json = [](const std::string& cell) { return cell.empty() ? std::string("null") : cell; };
    // The expected object is put together from the CSV text itself, so a number printed with other
    // digits in the JSON is not found. Spacing and key order count as well.
    const std::string row = "{\"block\": " + std::to_string(r) + ", \"time_s\": " + t.rows[r][1] +
                            ", \"length_s\": " + t.rows[r][2] +
                            ", \"changed\": " + (t.rows[r][3] == "1" ? "true" : "false") +
                            ", \"directions_deg\": [" + json(t.rows[r][4]) + ", " +
                            json(t.rows[r][5]) + "]}";
    EXPECT_NE(j.find(row), std::string::npos) << row;
  }
  EXPECT_EQ(j.front(), '{');
  EXPECT_EQ(j.substr(j.size() - 2), "}\n");
}

TEST_F(Analyze, PlotIsAPngOfSensibleSize) {
  Simulate({"--source", "-50:50", "--signal", "speech"});
  const Outcome o =
      Run({"analyze", "scene.wav", "--spacing", "0.05", "--method", "phat", "--plot", "scene.png"});
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string png = ReadFile(folder / "scene.png");
  // Covers the fixed positions read below, the last of which is byte 23. A PNG begins with 8
  // signature bytes, then the 4-byte length and name of its IHDR chunk, then width at byte 16 and
  // height at byte 20.
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  EXPECT_EQ(BigEndian(png, 16), 1200u);
  EXPECT_EQ(BigEndian(png, 20), 700u);
  // The bounds are loose on purpose: the lower one catches a picture with next to nothing drawn in
  // it, the upper one a picture stored far larger than its 1200 x 700 pixels call for.
  EXPECT_GT(png.size(), 10000u);
  EXPECT_LT(png.size(), 5000000u);
}

TEST_F(Analyze, DemoPrintsItsTableAndPicture) {
  const Outcome o = Run({"demo"});
  ASSERT_EQ(o.status, 0) << o.err;
  const std::vector<std::string> lines = Lines(o.out);
  // Table rows are recognised by their layout alone, a space and a bar at positions 7 and 8. The
  // total of 18 is 2 scenes x (1 heading + 8 seconds), so a change of the first column's width or
  // of the scene length shows up here.
  size_t rows = 0;
  for (const std::string& line : lines)
    rows += line.size() > 8 && line[7] == ' ' && line[8] == '|' ? 1 : 0;
  EXPECT_EQ(rows, 18u) << o.out;  // for each scene, the heading and one row per second
  EXPECT_NE(o.out.find("free field: 4 microphones"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("room: 4 microphones"), std::string::npos) << o.out;
  size_t errors = 0;
  for (const std::string& line : lines)
    errors += line.find("mean absolute error: phat") == 0 && line.find(", srp ") != line.npos;
  // One error line for each of the two scenes, counted only when it starts the line and gives srp
  // as well as phat.
  EXPECT_EQ(errors, 2u) << o.out;
  // No --plot was given, so demo.png is the name the command picks itself, in the folder it runs
  // in.
  const std::string png = ReadFile(folder / "demo.png");
  ASSERT_GT(png.size(), 10000u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
}

}  // namespace
}  // namespace commandtest
