// What analyze reports for recordings a user gets wrong or a plug-in cannot follow: no estimate
// is never printed as a direction, a run that found (almost) nothing says so, damaged input is
// named, failures exit 1, outputs are never half-written or written over a protected file.

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <utility>

#include "command_runner.h"

namespace commandtest {
namespace {

// Two seconds at this rate are 96000 samples, or 93 whole blocks of 1024 (93.75 rounded down). The
// 93 expected in the cases below comes from here.
constexpr int kRate = 48000;
constexpr int kMics = 4;
// Microphone m hears the source 2m samples late: with 5 cm spacing at 48 kHz and sound at
// 343.7 m/s that is asin(2 x 343.7 / (0.05 x 48000)) = 16.64 degrees, positive as the sound
// reaches microphone 0 first.
constexpr int kDelayPerMic = 2;
const double kSourceDegrees = std::asin(kDelayPerMic * 343.7 / (0.05 * kRate)) * 180.0 / M_PI;

// Frames of a steady noise source, interleaved, scaled to the given RMS level in dBFS.
std::vector<double> PlaneWave(int frames, double levelDb, uint32_t seed = 3) {
  // The seed is fixed, so each run sees the same noise, and recordings made with the default seed
  // and length differ only in level.
  std::mt19937 engine(seed);
  std::normal_distribution<double> normal(0.0, 1.0);
  // Extra samples that let microphone 0 run ahead without reading past the end: with 4 microphones
  // lead is 6, so at time t microphone 0 takes signal[t + 6] and microphone 3 takes signal[t]. The
  // index stays within 0 .. frames + 5.
  const int lead = kDelayPerMic * (kMics - 1);
  std::vector<double> signal(static_cast<size_t>(frames + lead));
  for (double& x : signal) x = normal(engine);
  // The noise has unit variance, so the gain is itself the RMS level: -12 dBFS gives 10^(-0.6) =
  // 0.251.
  const double gain = std::pow(10.0, levelDb / 20.0);
  std::vector<double> out(static_cast<size_t>(frames) * kMics);
  for (int t = 0; t < frames; ++t) {
    for (int m = 0; m < kMics; ++m)
      out[static_cast<size_t>(t * kMics + m)] =
          gain * signal[static_cast<size_t>(t + lead - kDelayPerMic * m)];
  }
  return out;
}

// Writes interleaved samples, full scale being 1.0, as a sound file in the given libsndfile
// format. The rate only goes into the header; nothing is resampled. A failed ASSERT leaves this
// helper alone, so the caller goes on with its next statement and the failure shows up in the test
// report.
void WriteRecording(const std::string& path, const std::vector<double>& interleaved, int format,
                    int rate = kRate, int channels = kMics) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
  // Float samples pass as they are: NaN stays NaN.
  sf_command(file, SFC_SET_NORM_DOUBLE, nullptr, SF_TRUE);
  // libsndfile's writef calls count frames, one sample for each channel, so the vector's length is
  // divided by the channel count.
  const sf_count_t frames = static_cast<sf_count_t>(interleaved.size()) / channels;
  ASSERT_EQ(sf_writef_double(file, interleaved.data(), frames), frames);
  sf_close(file);
}

constexpr int kPcm16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
constexpr int kFloat = SF_FORMAT_WAV | SF_FORMAT_FLOAT;

struct Table {
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
  // Finds a column by its heading, so that the cases do not depend on the column order. A missing
  // name is recorded as a test failure and 0 is returned, which lets the caller carry on with the
  // first column.
  size_t column(const std::string& name) const {
    for (size_t i = 0; i < header.size(); ++i) {
      if (header[i] == name) return i;
    }
    ADD_FAILURE() << "no column " << name;
    return 0;
  }
};

// The first line becomes the header and the others become rows. Empty text gives an empty table,
// which the row counts in the cases then catch.
Table ParseCsv(const std::string& text) {
  Table t;
  const std::vector<std::string> lines = Lines(text);
  if (lines.empty()) return t;
  t.header = SplitCsvRow(lines[0]);
  for (size_t i = 1; i < lines.size(); ++i) t.rows.push_back(SplitCsvRow(lines[i]));
  return t;
}

// The mean of a column over the second half of the rows, every cell of which must hold a value.
double LateMean(const Table& t, const std::string& name) {
  const size_t c = t.column(name);
  double sum = 0.0;
  size_t n = 0;
  // Starting halfway leaves the smoothing time to settle: of 93 rows, rows 46 to 92 are averaged.
  // An empty cell fails the test but still adds 0 to the sum, as atof reads it.
  for (size_t r = t.rows.size() / 2; r < t.rows.size(); ++r) {
    EXPECT_FALSE(t.rows[r][c].empty()) << "row " << r;
    sum += std::atof(t.rows[r][c].c_str());
    ++n;
  }
  // NAN for a table without rows makes the EXPECT_NEAR of the callers fail, where a 0 could pass
  // for a direction.
  return n ? sum / static_cast<double>(n) : NAN;
}

// Compares cells as text, so an empty value counts the blocks without an estimate and "0" does not
// match "0.0".
size_t Count(const Table& t, const std::string& name, const std::string& value) {
  size_t n = 0;
  for (const auto& row : t.rows) n += row[t.column(name)] == value ? 1 : 0;
  return n;
}

// Looks for dot files left behind in the working folder, other than the two named here. A leftover
// means that a run ended without clearing up after itself.
bool HasHiddenFiles(const std::string& folder) {
  for (const std::string& name : FolderEntries(folder)) {
    if (name.front() == '.' && name != ".stdout" && name != ".stderr") return true;
  }
  return false;
}

mode_t ModeOf(const std::string& path) {
  struct stat s {};
  stat(path.c_str(), &s);
  // Keeps the permission bits and drops the file type. Since stat follows symbolic links, the mode
  // of a link's target is what comes back.
  return s.st_mode & 07777;
}

// The recordings are made once and shared by all tests of the suite, since writing and simulating
// them takes time. The tests also write into this folder, so what one leaves there is visible to
// the next: new files need names of their own, and the shared recordings must stay as they are.
class AnalyzeOutcomes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new ScratchFolder();
    const ScratchFolder& f = *folder_;
    WriteRecording(f / "silent.wav", std::vector<double>(2 * kRate * kMics, 0.0), kPcm16);
    WriteRecording(f / "quiet.wav", PlaneWave(2 * kRate, -30.0), kPcm16);
    WriteRecording(f / "loud.wav", PlaneWave(2 * kRate, -12.0), kPcm16);
    // Rising by 12 dB a second from -44 dBFS: slowly enough for the detector's background to
    // follow.
    std::vector<double> fade = PlaneWave(2 * kRate, -44.0);
    // The integer division i / kMics turns the sample index into the frame index, so all channels
    // of a frame get the same gain and the delays between them are untouched. After one second the
    // factor is 10^(12 / 20) = 3.98, and the recording ends near -20 dBFS.
    for (size_t i = 0; i < fade.size(); ++i)
      fade[i] *= std::pow(10.0, 12.0 * static_cast<double>(i / kMics) / kRate / 20.0);
    WriteRecording(f / "fade.wav", fade, kPcm16);
    // Speech in a room with an RT60 of 0.7 s: the echoes scatter the plug-in's estimates.
    const Outcome room = RunBearingscan({"simulate",
                                         "-o",
                                         "room.wav",
                                         "--mics",
                                         "4",
                                         "--spacing",
                                         "0.04",
                                         "--rate",
                                         "16000",
                                         "--seconds",
                                         "2",
                                         "--snr",
                                         "5",
                                         "--signal",
                                         "speech",
                                         "--bursts",
                                         "--seed",
                                         "136",
                                         "--room",
                                         "7x5.5x2.8",
                                         "--rt60",
                                         "0.7",
                                         "--array-position",
                                         "3.5,2.75,1.3",
                                         "--source",
                                         "60.4@1.55",
                                         "--quiet"},
                                        f.path());
    // Without the simulated room the setup stops here, and the recordings written further down do
    // not exist for the tests. The recording holds 32000 samples at 16 kHz, which is the 31 blocks
    // that the room cases expect.
    ASSERT_EQ(room.status, 0) << room.err;
    // Removed so that room.wav is analysed as a recording on its own, without a truth file beside
    // it.
    std::filesystem::remove(f / "room.truth.csv");
    // 2.1 s: the last host buffer is partly past the end.
    WriteRecording(f / "odd.wav", PlaneWave(100800, -12.0), kPcm16);
    WriteRecording(f / "one-hertz.wav", PlaneWave(4800, -12.0), kPcm16, 1);
    // Eight microphones 100 m apart at 768 kHz: mccc's working storage exceeds the plug-in's.
    WriteRecording(f / "wide.wav", std::vector<double>(8 * 76800, 0.0), kPcm16, 768000, 8);
    WriteRecording(f / "lossy.ogg", PlaneWave(2 * kRate, -12.0), SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    std::vector<double> someNan = PlaneWave(2 * kRate, -12.0);
    // Stepping by kMics hits one channel only: microphone 0 of frames 10000 to 10006. They all lie
    // in block 9 (frames 9216 to 10239), hence the expected 7 samples in 1 of 93 blocks.
    for (size_t i = 40000; i < 40000 + 7 * kMics; i += kMics) someNan[i] = NAN;
    WriteRecording(f / "some-nan.wav", someNan, kFloat);
    // Every microphone hears the same samples: the plug-in's answer is exactly 0 each block.
    std::vector<double> same = PlaneWave(2 * kRate, -12.0);
    // i - i % kMics is the index of microphone 0 in the same frame. Working in place is fine
    // because that sample is only ever assigned to itself.
    for (size_t i = 0; i < same.size(); ++i) same[i] = same[i - i % kMics];
    WriteRecording(f / "same.wav", same, kPcm16);
    WriteRecording(f / "all-nan.wav", std::vector<double>(kRate * kMics, NAN), kFloat);
    WriteRecording(f / "all-inf.wav",
                   std::vector<double>(kRate * kMics, std::numeric_limits<double>::infinity()),
                   kFloat);
    // The first half of a WAV file: its header still announces the whole.
    const std::string whole = ReadFile(f / "loud.wav");
    // The header still announces 96000 frames x 4 channels x 2 bytes = 768000 bytes, the number
    // the warning must quote. The temporary stream closes at the end of the statement, so the file
    // is complete before a command reads it.
    std::ofstream(f / "truncated.wav", std::ios::binary) << whole.substr(0, whole.size() / 2 + 3);
    // LIST chunks ahead of the samples: one whole, one whose part runs past the list, and the
    // 46-byte file whose LIST runs past its end (libsndfile's header parser never returns on it).
    const auto withList = [&whole](const std::string& list) {
      // A WAV file opens with 12 bytes: RIFF, a size and WAVE. The list goes right behind them,
      // which is why the error messages speak of the chunk at byte 12.
      std::string file = whole.substr(0, 12) + list + whole.substr(12);
      const uint32_t riffSize = static_cast<uint32_t>(file.size() - 8);
      // The RIFF size leaves out its own first 8 bytes and is stored low byte first. It is brought
      // up to date so that the list is the only thing that can be wrong with the file.
      for (int i = 0; i < 4; ++i) file[4 + i] = static_cast<char>(riffSize >> (8 * i) & 0xff);
      return file;
    };
    using std::string_literals::operator""s;
    // The list announces 0x12 = 18 bytes: 4 for INFO, 8 for the part's name and size, 5 for hello
    // and 1 to pad it to an even length. The s suffix is needed because the text contains zero
    // bytes, at which a plain literal would end.
    std::ofstream(f / "list.wav", std::ios::binary)
        << withList("LIST\x12\0\0\0INFOICMT\x05\0\0\0hello\0"s);
    // The list's own size is right (4 + 8 + 4 = 16), but the part claims 0x64 = 100 bytes where
    // only the 4 of tail are left. The part starts at byte 12 + 8 + 4 = 24, as the message must
    // say.
    std::ofstream(f / "list-overrun.wav", std::ios::binary)
        << withList("LIST\x10\0\0\0INFOICMT\x64\0\0\0tail"s);
    std::ofstream(f / "list-past-end.wav", std::ios::binary)
        << "RIFF\x40\x08\0\0WAVELIST\x94\0\0\0INMT\x09\0\0\0\0\xff\0peetions in\xe6\xff\xff\xff"s;
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }

  static ScratchFolder* folder_;
};
ScratchFolder* AnalyzeOutcomes::folder_ = nullptr;

// Shared by the cases where more gain would change nothing: the summary may discuss the level, but
// must not suggest a value. The folder is unused and is there to fit Case::check.
void NoGainAdvised(const Outcome& o, const ScratchFolder&) {
  EXPECT_EQ(o.err.find("try --gain"), std::string::npos) << o.err;
}

// One run of the command and what must come of it. The texts in errHas are searched for anywhere
// in stderr, in no particular order, and extra output does not fail them; a case that forbids
// something has to do so in check.
struct Case {
  std::string what;
  std::vector<std::string> args;  // after "analyze"; --spacing 0.05 is added unless given
  // The cases expect 0 for a finished run, with or without warnings, 1 when an input or output
  // fails, and 2 when the options or settings are refused.
  int status;
  std::vector<std::string> errHas;  // parts of stderr
  // May be null when status and stderr say enough. An ASSERT inside a check ends that check only,
  // and the loop goes on to the next case.
  std::function<void(const Outcome&, const ScratchFolder&)> check;
};

// Runs the table of cases one after another in the shared folder. A new case usually needs only an
// entry here, plus a recording in SetUpTestSuite if none of the existing ones fits.
TEST_F(AnalyzeOutcomes, EachCase) {
  const std::vector<Case> cases = {
      {"a silent recording: no direction anywhere, a warning naming the silence",
       {"silent.wav", "--plot", "silent.png"},
       0,
       {"warning: 'silent.wav': only 0 of 93 blocks changed", "digital silence",
        "final directions none"},
       [](const Outcome& o, const ScratchFolder& f) {
         const Table t = ParseCsv(o.out);
         ASSERT_EQ(t.rows.size(), 93u);
         EXPECT_EQ(Count(t, "source1_deg", ""), 93u);
         EXPECT_EQ(Count(t, "changed", "0"), 93u);
         EXPECT_TRUE(FileExists(f / "silent.png"));
       }},
      {"a quiet steady source: the warning gives its level and the gain to try",
       {"quiet.wav"},
       0,
       {"warning: 'quiet.wav': only 0 of 93 blocks changed", "input level -30.0 dBFS RMS",
        "the activity detector took 0 of 93 blocks as active", "try --gain 15"},
       [](const Outcome& o, const ScratchFolder&) {
         EXPECT_EQ(Count(ParseCsv(o.out), "source1_deg", ""), 93u);
       }},
      {"the same source raised by --gain: directions, no warning",
       {"quiet.wav", "--gain", "15"},
       0,
       {"93 blocks analysed"},
       [](const Outcome& o, const ScratchFolder&) {
         EXPECT_EQ(o.err.find("warning"), std::string::npos) << o.err;
         // Raised by 15 dB the source stands at -15 dBFS, and its direction must come out near the
         // 16.64 degrees built into the delays.
         EXPECT_NEAR(LateMean(ParseCsv(o.out), "source1_deg"), kSourceDegrees, 1.0);
       }},
      {"a --gain that takes samples past full scale is named",
       {"loud.wav", "--gain", "20"},
       0,
       {"warning: --gain 20 takes", "samples of 'loud.wav' beyond full scale"},
       nullptr},
      {"a reverberant room: blocks are active but their directions held, so no --gain is advised",
       {"room.wav", "--spacing", "0.04"},
       0,
       {"warning: 'room.wav': only 0 of 31 blocks changed", "so --gain would not help",
        "spread over more than 5 degrees"},
       NoGainAdvised},
      {"nor after --gain, which made every block active",
       {"room.wav", "--spacing", "0.04", "--gain", "10"},
       0,
       {"took 31 of 31 blocks as active, so --gain would not help"},
       NoGainAdvised},
      {"a source rising slowly is followed as background at any level: no --gain is advised",
       {"fade.wav"},
       0,
       {"no --gain that keeps the samples within full scale would change that"},
       NoGainAdvised},
      {"--smoothing 0 freezes the directions, and the warning says why",
       {"loud.wav", "--smoothing", "0"},
       0,
       {"--smoothing 0 keeps the first direction forever"},
       nullptr},
      {"the same signal on every channel at a level the detector takes: the warning says why",
       {"same.wav"},
       0,
       {"warning: 'same.wav': only 0 of 93 blocks changed", "input level -12.0 dBFS RMS",
        "cannot be told from its start-up 0"},
       nullptr},
      {"a length not a multiple of the buffer: the summary is the last row",
       {"odd.wav"},
       0,
       {"98 blocks analysed"},
       [](const Outcome& o, const ScratchFolder&) {
         const Table t = ParseCsv(o.out);
         ASSERT_EQ(t.rows.size(), 98u);  // 100800 / 1024
         // The table may carry more digits than the summary, so the last cell is rounded to one
         // decimal before the two are compared. The newline in the text searched for pins the end
         // of the number, so that 16.6 does not match 16.64.
         char last[32];
         std::snprintf(last, sizeof last, "%.1f",
                       std::atof(t.rows.back()[t.column("source1_deg")].c_str()));
         EXPECT_NE(o.err.find(std::string("final directions ") + last + "\n"), std::string::npos)
             << o.err;
       }},
      {"a truncated WAV is named",
       {"truncated.wav"},
       0,
       {"warning: 'truncated.wav' is truncated: its header announces 768000 bytes of samples"},
       nullptr},
      {"and fails under --strict, writing nothing",
       {"truncated.wav", "--strict", "-o", "strict.csv"},
       1,
       {"'truncated.wav' is truncated", "(--strict)"},
       [](const Outcome& o, const ScratchFolder& f) {
         // Under --strict the damage must stop the run before any row reaches stdout or the output
         // file.
         EXPECT_TRUE(o.out.empty());
         EXPECT_FALSE(FileExists(f / "strict.csv"));
       }},
      {"a whole LIST chunk ahead of the samples is read past",
       {"list.wav"},
       0,
       {"blocks analysed"},
       [](const Outcome& o, const ScratchFolder&) {
         EXPECT_EQ(o.err.find("damaged"), std::string::npos) << o.err;
       }},
      {"a LIST chunk whose part runs past the list is refused before libsndfile parses it",
       {"list-overrun.wav"},
       1,
       {"cannot read 'list-overrun.wav': its header is damaged (the LIST chunk at byte 12 holds "
        "a part at byte 24 that runs past the list's end)"},
       nullptr},
      {"a LIST chunk that runs past the file's end is refused (libsndfile would never return)",
       {"list-past-end.wav"},
       1,
       {"its header is damaged (the LIST chunk at byte 12 runs past the end of the file)"},
       nullptr},
      {"NaN samples are counted",
       {"some-nan.wav"},
       0,
       {"warning: 'some-nan.wav' holds 7 NaN or infinite samples, in 1 of 93 blocks"},
       nullptr},
      {"an all-NaN recording fails",
       {"all-nan.wav"},
       1,
       {"no block of 'all-nan.wav' could be analysed", "NaN or infinite"},
       nullptr},
      {"so does an all-infinity one",
       {"all-inf.wav"},
       1,
       {"no block of 'all-inf.wav' could be analysed"},
       nullptr},
      {"a lossy encoding is named",
       {"lossy.ogg"},
       0,
       {"warning: 'lossy.ogg' is Ogg Vorbis, a lossy encoding"},
       nullptr},
      {"a rate the command does not support fails",
       {"one-hertz.wav"},
       1,
       {"'one-hertz.wav' has a sampling rate of 1 Hz, outside the 1000..768000 Hz"},
       nullptr},
      {"settings for which the plug-in reports its memory warning are refused with it",
       {"wide.wav", "--method", "mccc", "--spacing", "100"},
       2,
       {"bearingscan: the settings need more memory than is available"},
       [](const Outcome& o, const ScratchFolder&) { EXPECT_TRUE(o.out.empty()) << o.out; }},
      {"a read-only output is left untouched",
       {"loud.wav", "-o", "protected.csv"},
       1,
       {"cannot write 'protected.csv': it is read-only"},
       [](const Outcome&, const ScratchFolder& f) {
         // Both the content and the mode are checked, since replacing the file by a new one could
         // lose either.
         EXPECT_EQ(ReadFile(f / "protected.csv"), "keep me\n");
         EXPECT_EQ(ModeOf(f / "protected.csv"), 0444u);
       }},
      {"an output that is a symbolic link is written through",
       {"loud.wav", "-o", "link.csv"},
       0,
       {},
       [](const Outcome&, const ScratchFolder& f) {
         // The link must still be a link afterwards, and the new table must be in its target with
         // the target's own mode 0640. Renaming a finished file over link.csv would break the
         // first of these.
         EXPECT_TRUE(std::filesystem::is_symlink(f / "link.csv"));
         EXPECT_EQ(ModeOf(f / "real.csv"), 0640u);
         EXPECT_EQ(ParseCsv(ReadFile(f / "real.csv")).rows.size(), 93u);
       }},
      {"several recordings: one table with a file column, one summary each",
       {"loud.wav", "odd.wav", "-o", "both.csv", "--plot", "both.png"},
       0,
       {"'loud.wav': 93 blocks analysed", "'odd.wav': 98 blocks analysed"},
       [](const Outcome&, const ScratchFolder& f) {
         const Table t = ParseCsv(ReadFile(f / "both.csv"));
         // Ends the check when the file is empty, as header[0] below would not exist.
         ASSERT_FALSE(t.header.empty());
         EXPECT_EQ(t.header[0], "file");
         EXPECT_EQ(Count(t, "file", "loud.wav"), 93u);
         EXPECT_EQ(Count(t, "file", "odd.wav"), 98u);
         EXPECT_TRUE(FileExists(f / "both.png"));
       }},
      {"--quiet: nothing on stderr but the table's absence of trouble",
       {"loud.wav", "--quiet", "-o", "-"},
       0,
       {},
       [](const Outcome& o, const ScratchFolder&) {
         EXPECT_TRUE(o.err.empty()) << o.err;
         EXPECT_EQ(ParseCsv(o.out).rows.size(), 93u);
       }},
      {"a block length that is not a power of two is refused with the nearest ones",
       {"loud.wav", "--block", "1000"},
       2,
       {"--block 1000 is not a power of two (nearest: 512 or 1024)"},
       nullptr},
  };

  const ScratchFolder& f = *folder_;
  // The existing outputs that the cases meet are made before the loop: one without write
  // permission, and one reached through a link. Their odd modes are what the checks compare with
  // afterwards.
  std::ofstream(f / "protected.csv") << "keep me\n";
  chmod((f / "protected.csv").c_str(), 0444);
  std::ofstream(f / "real.csv") << "old\n";
  chmod((f / "real.csv").c_str(), 0640);
  // The target is relative and is resolved from the link's own folder, so it leads to the real.csv
  // beside it.
  std::filesystem::create_symlink("real.csv", f / "link.csv");

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"analyze"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // The recordings made by PlaneWave assume microphones 5 cm apart, so that spacing is the
    // default. Only the exact argument --spacing counts as given.
    if (std::find(args.begin(), args.end(), "--spacing") == args.end())
      args.insert(args.end(), {"--spacing", "0.05"});
    const Outcome o = RunBearingscan(args, f.path());
    EXPECT_EQ(o.status, c.status) << o.err;
    for (const std::string& part : c.errHas)
      EXPECT_NE(o.err.find(part), std::string::npos) << "wanted: " << part << "\nstderr: " << o.err;
    if (c.check) c.check(o, f);
    // Checked after every case, failing ones included, so a leftover is reported under the case
    // that first shows it.
    EXPECT_FALSE(HasHiddenFiles(f.path()));
  }
}

TEST_F(AnalyzeOutcomes, StandardInputGivesTheSameTableAsTheFile) {
  // WAV is read from the pipe as it arrives; the formats libsndfile must seek in are copied
  // aside first, so that none is misread.
  const ScratchFolder& f = *folder_;
  const std::vector<double> samples = PlaneWave(2 * kRate, -16.0);  // no sample clips
  // Each format goes through the same two runs, once by name and once through the pipe. The
  // samples are encoded once for both, so rounding to the format cannot make the tables differ.
  for (const auto& [name, format] :
       {std::pair{"piped.wav", kPcm16}, std::pair{"piped.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
        std::pair{"piped.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
        std::pair{"piped.rf64", SF_FORMAT_RF64 | SF_FORMAT_FLOAT},
        std::pair{"piped.w64", SF_FORMAT_W64 | SF_FORMAT_PCM_24}}) {
    SCOPED_TRACE(name);
    WriteRecording(f / name, samples, format);
    const Outcome fromFile = RunBearingscan({"analyze", name, "--spacing", "0.05"}, f.path());
    const Outcome fromPipe =
        RunBearingscanFed({"analyze", "-", "--spacing", "0.05"}, f.path(), ReadFile(f / name));
    // Needed before the tables are compared: two runs that both failed could agree on an empty
    // table.
    ASSERT_EQ(fromPipe.status, 0) << fromPipe.err;
    EXPECT_EQ(fromPipe.err.find("warning"), std::string::npos) << fromPipe.err;
    EXPECT_EQ(fromPipe.out, fromFile.out);
    EXPECT_NEAR(LateMean(ParseCsv(fromPipe.out), "source1_deg"), kSourceDegrees, 1.0);
  }
}

// Interrupts an analysis in mid-stream and expects a usable table of the rows finished by then.
// The recording lasts 60 seconds so that plenty is still to come when the signal arrives.
TEST_F(AnalyzeOutcomes, ASignalSavesTheRowsSoFar) {
  const ScratchFolder& f = *folder_;
  const std::string path = f / "long.wav";
  WriteRecording(path, PlaneWave(60 * kRate, -12.0), kPcm16);
  const std::string recording = ReadFile(path);
  // 2880000 / 1024 = 2812 whole blocks, which a run that was not interrupted would write.
  const size_t allBlocks = 60 * kRate / 1024;
  // The exit status follows the shell's convention of 128 plus the signal number: 128 + 2 = 130
  // and 128 + 15 = 143.
  for (const auto& [number, status, name] :
       {std::tuple{SIGINT, 130, "SIGINT"}, std::tuple{SIGTERM, 143, "SIGTERM"}}) {
    SCOPED_TRACE(name);
    const Outcome o = RunBearingscanFed({"analyze", "-", "--spacing", "0.05", "-o", "part.csv"},
                                        f.path(), recording, recording.size() / 4, number);
    EXPECT_EQ(o.status, status) << o.err;
    EXPECT_NE(o.err.find(std::string("interrupted by ") + name), std::string::npos) << o.err;
    const Table t = ParseCsv(ReadFile(f / "part.csv"));
    // A quarter of the recording is about 703 blocks. The lower bound is half of that, 351,
    // because the exact point at which the run stops depends on timing.
    EXPECT_GT(t.rows.size(), allBlocks / 8);
    EXPECT_LT(t.rows.size(), allBlocks);
    for (size_t r = 0; r < t.rows.size(); ++r) {
      // The last row must be as complete as the others, and the block numbers must run from 0
      // without a gap.
      ASSERT_EQ(t.rows[r].size(), t.header.size()) << "row " << r;
      EXPECT_EQ(t.rows[r][0], std::to_string(r));
    }
    EXPECT_FALSE(HasHiddenFiles(f.path()));
  }
}

// The folder nodir does not exist, so the picture cannot be written. An empty stdout shows that
// this was noticed before the work began, not after it.
TEST_F(AnalyzeOutcomes, DemoChecksItsPictureBeforeRunning) {
  const Outcome o = RunBearingscan({"demo", "--plot", "nodir/x.png"}, folder_->path());
  EXPECT_EQ(o.status, 1);
  EXPECT_TRUE(o.out.empty()) << o.out;  // nothing simulated or analysed
  EXPECT_NE(o.err.find("cannot write 'nodir/x.png'"), std::string::npos) << o.err;
}

}  // namespace
}  // namespace commandtest
