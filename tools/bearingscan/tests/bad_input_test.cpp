// Every bad input gets one line on stderr naming the problem, exit status 2 for a usage error
// and 1 for a file that cannot be read or written, and leaves no output file behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "command_runner.h"

namespace commandtest {
namespace {

// One command line and what it must produce. Expect does the checking, so a new bad input needs
// just another row.
struct Case {
  std::vector<std::string> args;
  int status;
  std::string message;  // a part of the one line on stderr
};

// The input files are made once and shared by the tests of the suite. That works because Expect
// checks that a run leaves the folder's entries as they were, so no test depends on what another
// one left.
class BadInput : public ::testing::Test {
 protected:
  // Makes three inputs: scene.wav, a valid recording with 4 channels; mono.wav, readable but one
  // channel short of the minimum; and notes.wav, plain text under an audio file's name.
  static void SetUpTestSuite() {
    folder_ = new ScratchFolder();
    const Outcome made = RunBearingscan({"simulate", "-o", "scene.wav", "--mics", "4", "--spacing",
                                         "0.05", "--seconds", "0.5", "--source", "20"},
                                        folder_->path());
    // A fatal assertion returns from this function, so mono.wav and notes.wav are not written when
    // the scene cannot be made.
    ASSERT_EQ(made.status, 0) << made.err;
    WritePcmWav(*folder_ / "mono.wav", 1, 48000, 4800);
    std::ofstream(*folder_ / "notes.wav") << "these are not samples\n";
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }

  // Runs a case and checks status, the single stderr line and that no new file appeared.
  static void Expect(const Case& c) {
    // Taken after the shared inputs exist, so they count as present. The runner deletes its own
    // capture files before RunBearingscan returns, so they show up in neither list.
    std::vector<std::string> before = FolderEntries(folder_->path());
    const Outcome o = RunBearingscan(c.args, folder_->path());
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    EXPECT_EQ(o.status, c.status) << shown << "\n" << o.err;
    // Fatal because the next check indexes the first line, which does not exist when stderr is
    // empty. It returns from Expect alone, so the caller's loop goes on to its next row.
    ASSERT_EQ(o.errLines().size(), 1u) << shown << "\n" << o.err;
    // With position 0, rfind can match just at the start: it gives 0 when the line begins with the
    // prefix and npos otherwise.
    EXPECT_EQ(o.errLines()[0].rfind("bearingscan: ", 0), 0u) << o.err;
    EXPECT_NE(o.err.find(c.message), std::string::npos)
        << shown << "\nstderr: " << o.err << "\nwanted: " << c.message;
    EXPECT_TRUE(o.out.empty()) << shown << "\n" << o.out;
    std::vector<std::string> after = FolderEntries(folder_->path());
    // directory_iterator gives entries in no specified order, so both lists are sorted before they
    // are compared.
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before) << shown;
  }

  // Static because the suite's set-up, tear-down and Expect are static, and each test runs on a
  // fixture object of its own. It is null before set-up and after tear-down.
  static ScratchFolder* folder_;
};
ScratchFolder* BadInput::folder_ = nullptr;

// Status 1 throughout: the command lines are well formed and the recording is at fault. The rows
// go from no file, through unusable content and a directory, to a readable file with too few
// channels.
TEST_F(BadInput, UnreadableRecordings) {
  for (const Case& c : {
           Case{{"analyze", "missing.wav", "--spacing", "0.05"},
                1,
                "cannot read 'missing.wav': no such file"},
           Case{{"analyze", "notes.wav", "--spacing", "0.05"}, 1, "cannot read 'notes.wav'"},
           Case{{"analyze", ".", "--spacing", "0.05"}, 1, "it is a directory"},
           Case{{"analyze", "mono.wav", "--spacing", "0.05"},
                1,
                "'mono.wav' has 1 channel; the plug-in needs at least 2"},
       }) {
    Expect(c);
  }
}

// Status 2 throughout. Some limits depend on other input: 8 microphones lie inside 2..500 but
// exceed the 4 channels of scene.wav, and --source 3 fails because --sources 2 brings the upper
// limit down to 2. A spacing of 100 is within 0..100, so that row gets past the range check and is
// refused for the computation it needs with mccc.
TEST_F(BadInput, OptionsOutsideThePluginsRanges) {
  for (const Case& c : {
           Case{{"analyze", "scene.wav"}, 2, "--spacing is required"},
           Case{{"analyze", "scene.wav", "--spacing", "-0.05"},
                2,
                "--spacing -0.05 must be positive"},
           Case{{"analyze", "scene.wav", "--spacing", "0"}, 2, "--spacing 0 must be positive"},
           Case{{"analyze", "scene.wav", "--spacing", "150"}, 2, "--spacing 150 is outside 0..100"},
           Case{{"analyze", "scene.wav", "--spacing", "0.05", "--mics", "8"},
                2,
                "--mics 8 is more than the recording's 4 channels"},
           Case{{"analyze", "scene.wav", "--spacing", "0.05", "--mics", "1"},
                2,
                "--mics 1 is outside 2..500"},
           Case{{"analyze", "scene.wav", "--spacing", "0.05", "--method", "music"},
                2,
                "--method music is not a method"},
           Case{{"analyze", "scene.wav", "--spacing", "0.05", "--sources", "5"},
                2,
                "--sources 5 is outside 1..4"},
           Case{{"analyze", "scene.wav", "--spacing", "0.05", "--smoothing", "1.5"},
                2,
                "--smoothing 1.5 is outside 0..1"},
           Case{{"analyze", "scene.wav", "--spacing", "0.05", "--block", "8"},
                2,
                "--block 8 is outside 16..4096"},
           Case{{"analyze", "scene.wav", "--spacing", "0.05", "--block", "8192"},
                2,
                "--block 8192 is outside 16..4096"},
           Case{{"analyze", "scene.wav", "--spacing", "0.05", "--update-interval", "0"},
                2,
                "--update-interval 0 is outside 1..200"},
           Case{{"analyze", "scene.wav", "--spacing", "0.05", "--sources", "2", "--source", "3"},
                2,
                "--source 3 is outside 1..2"},
           Case{{"analyze", "scene.wav", "--spacing", "0.05", "--buffer", "1000"},
                2,
                "--buffer 1000 must be a power of two"},
           Case{{"analyze", "scene.wav", "--spacing", "0.05", "--layout", "diagonal"},
                2,
                "--layout diagonal is not a layout"},
           Case{{"analyze", "scene.wav", "--spacing", "0.05", "--full-scale", "24"},
                2,
                "--full-scale 24 must be 16 or 32"},
           Case{{"analyze", "scene.wav", "--spacing", "100", "--method", "mccc"},
                2,
                "the settings need more computation than real time allows"},
           Case{{"analyze", "scene.wav", "--spacing", "abc"}, 2, "--spacing abc is not a number"},
           Case{{"analyze", "scene.wav", "--spacing", "0.05", "--block", "1e9"},
                2,
                "--block 1e9 is not a whole number"},
           Case{{"analyze", "scene.wav", "--spacing"}, 2, "--spacing needs a value"},
           Case{{"analyze", "scene.wav", "--spacing", "0.05", "--loud"},
                2,
                "unexpected --loud (--help lists the options)"},
           Case{{"analyze", "scene.wav", "--spacing", "0.05", "--gain", "200"},
                2,
                "--gain 200 is outside -120..120 dB"},
           Case{{"analyze"}, 2, "recording is required"},
           Case{{"info", "--rate", "1"}, 2, "--rate 1 is outside 1000..768000 Hz"},
           Case{{"info", "--buffer", "1000"},
                2,
                "--buffer 1000 must be a power of two from 16 to 1048576"},
           Case{{"listen"}, 2, "unknown command 'listen'"},
       }) {
    Expect(c);
  }
}

// The status tells two kinds of failure apart: a missing folder is a failure to write, status 1,
// while a wrong extension is a usage error, status 2, that shows in the name alone.
TEST_F(BadInput, OutputsThatCannotBeWritten) {
  for (const Case& c : {
           Case{{"analyze", "scene.wav", "--spacing", "0.05", "--output", "no/such/folder/out.csv"},
                1,
                "cannot write 'no/such/folder/out.csv'"},
           Case{{"analyze", "scene.wav", "--spacing", "0.05", "--output", "out.txt"},
                2,
                "--output out.txt must end in .csv or .json"},
           Case{{"analyze", "scene.wav", "--spacing", "0.05", "--plot", "no/such/folder/p.png"},
                1,
                "cannot write 'no/such/folder/p.png'"},
           Case{{"analyze", "scene.wav", "--spacing", "0.05", "--plot", "picture.jpg"},
                2,
                "--plot picture.jpg must end in .png"},
           Case{{"simulate", "-o", "no/such/folder/s.wav", "--spacing", "0.05", "--source", "10"},
                1,
                "cannot write"},
       }) {
    Expect(c);
  }
}

// A --seconds of 1e9 is read as a number, fails its range and is echoed as 1e+09, whereas analyze
// refuses 1e9 for --block as not a whole number. s.wav is not among the shared inputs, so a
// refused run that created it would fail Expect's folder comparison.
TEST_F(BadInput, SimulateOptions) {
  for (const Case& c : {
           Case{{"simulate", "-o", "s.wav", "--spacing", "0.05"},
                2,
                "--source is needed one to four times"},
           Case{{"simulate", "-o", "s.wav", "--spacing", "0.05", "--source", "100"},
                2,
                "angles must lie in -90..90"},
           Case{{"simulate", "-o", "s.wav", "--spacing", "0.05", "--source", "10:x"},
                2,
                "--source 10:x is not ANGLE"},
           Case{{"simulate", "-o", "s.wav", "--source", "10"}, 2, "--spacing is required"},
           Case{{"simulate", "-o", "s.wav", "--spacing", "0.05", "--source", "10", "--signal",
                 "music"},
                2,
                "--signal music is not a signal"},
           Case{{"simulate", "-o", "s.wav", "--spacing", "0.05", "--source", "10", "--mics", "1"},
                2,
                "--mics 1 is outside 2..500"},
           Case{{"simulate", "-o", "-", "--spacing", "0.05", "--source", "10"},
                2,
                "-o - : simulate writes a file, its truth beside it"},
           Case{{"simulate", "-o", "s.mp9", "--spacing", "0.05", "--source", "10"},
                2,
                "-o s.mp9: the extension names no audio format"},
           Case{{"simulate", "-o", "s.wav", "--spacing", "0.05", "--source", "10", "--seconds",
                 "1e9"},
                2,
                "--seconds 1e+09 is outside 0..3600"},
           Case{{"simulate", "-o", "s.wav", "--spacing", "-1", "--source", "10"},
                2,
                "--spacing -1 is outside 0..100 metres"},
       }) {
    Expect(c);
  }
}

TEST_F(BadInput, PluginThatDoesNotLoad) {
  // The recording and the spacing are valid here, which leaves the plug-in path as the one reason
  // to fail.
  Expect(Case{{"analyze", "scene.wav", "--spacing", "0.05", "--plugin", "nothing.so"},
              1,
              "cannot load the plug-in 'nothing.so'"});
  // This file exists but holds text, not a shared library, so it must fail with the same message
  // and status as a missing one.
  Expect(Case{{"info", "--plugin", "notes.wav"}, 1, "cannot load the plug-in 'notes.wav'"});
}

}  // namespace
}  // namespace commandtest
