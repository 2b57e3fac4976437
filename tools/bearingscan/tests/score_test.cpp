// bearingscan score and analyze --truth, end to end: a simulated room scene analysed, its table
// scored against the truth simulate wrote, and the failures a user meets named by file and line.

#include <gtest/gtest.h>

#include <fstream>

#include "command_runner.h"

namespace commandtest {
namespace {

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The lines of a score from its "source" header on (the first line names the files).
std::string ScoreRows(const std::string& text) { return text.substr(text.find("\nsource") + 1); }

// The scene is simulated and analysed once for the whole suite, and the tests share the folder.
// They may add files under names of their own but must leave the room.* files as they are, or the
// result of one test would depend on which ran before it.
class ScoreCommand : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new ScratchFolder();
    // Every command runs inside the scratch folder, so plain file names are enough. Writing
    // room.wav also leaves room.truth.csv beside it, which the tests use as the truth.
    const Outcome sim = RunBearingscan(
        {"simulate", "-o", "room.wav", "--mics", "4", "--spacing", "0.05", "--rate", "16000",
         "--seconds", "4", "--room", "6x5x3", "--rt60", "0.2", "--source", "35@2", "--source",
         "-30@2.5", "--snr", "20"},
        folder_->path());
    ASSERT_EQ(sim.status, 0) << sim.err;
    // The two analyses differ only in the ending of the output name, which picks CSV or JSON, so
    // both tables hold the same directions.
    for (const char* table : {"room.csv", "room.json"}) {
      const Outcome a = RunBearingscan(
          {"analyze", "room.wav", "--spacing", "0.05", "--sources", "2", "-q", "-o", table},
          folder_->path());
      ASSERT_EQ(a.status, 0) << a.err;
    }
  }
  static void TearDownTestSuite() { delete folder_; }
  static ScratchFolder* folder_;
};
// A pointer lets the folder be made when the suite starts and destroyed when it ends, not during
// static initialisation.
ScratchFolder* ScoreCommand::folder_ = nullptr;

// Three routes must agree: scoring the CSV table, scoring the JSON table, and scoring within
// analyze itself. The skip of 0.5 s is the same in all of them, since another value would score
// other blocks.
TEST_F(ScoreCommand, CsvJsonAndAnalyzeTruthGiveOneScore) {
  const Outcome csv = RunBearingscan({"score", "room.csv", "--truth", "room.truth.csv", "--skip",
                                      "0.5"},
                                     folder_->path());
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_TRUE(Has(csv.out, "found 2 of 2")) << csv.out;
  const Outcome json = RunBearingscan({"score", "room.json", "--truth", "room.truth.csv",
                                       "--skip", "0.5"},
                                      folder_->path());
  ASSERT_EQ(json.status, 0) << json.err;
  // The first lines name different tables and are cut off before comparing. Were the header
  // missing, npos + 1 would wrap to 0 and ScoreRows would return the whole text.
  EXPECT_EQ(ScoreRows(json.out), ScoreRows(csv.out));
  // The analysis options repeat those of the suite setup, as the scores can only match if the
  // directions do. The output goes to again.csv so that room.csv stays untouched.
  const Outcome analyzed = RunBearingscan(
      {"analyze", "room.wav", "--spacing", "0.05", "--sources", "2", "-q", "-o", "again.csv",
       "--truth", "room.truth.csv", "--skip", "0.5"},
      folder_->path());
  ASSERT_EQ(analyzed.status, 0) << analyzed.err;
  // analyze puts its score on the error stream, even with -q, while score prints to standard
  // output.
  EXPECT_EQ(ScoreRows(analyzed.err), ScoreRows(csv.out));

  const Outcome asJson = RunBearingscan(
      {"score", "room.csv", "--truth", "room.truth.csv", "--skip", "0.5", "--json"},
      folder_->path());
  ASSERT_EQ(asJson.status, 0) << asJson.err;
  EXPECT_TRUE(Has(asJson.out, "\"found\": 2,")) << asJson.out;
  EXPECT_TRUE(Has(asJson.out, "\"skip_s\": 0.5,")) << asJson.out;
}

TEST_F(ScoreCommand, ATruthElsewhereIsNotFound) {
  // The same table against sources 40 degrees away from where they were: nothing is found.
  std::ofstream((*folder_) / "wrong.truth.csv") << "time_s,source1_deg,source2_deg\n0,-10,75\n"
                                                    "4,-10,75\n";
  // The simulated sources are at 35 and -30 degrees. The closest any of them comes to this truth
  // is 20 degrees, from -30 to -10, which must still count as not found. The truth has no active
  // columns, and the run must accept it like that.
  const Outcome wrong = RunBearingscan({"score", "room.csv", "--truth", "wrong.truth.csv"},
                                       folder_->path());
  // A poor score is a result, not a failure, so the status stays 0.
  ASSERT_EQ(wrong.status, 0) << wrong.err;
  EXPECT_TRUE(Has(wrong.out, "found 0 of 2")) << wrong.out;
}

TEST_F(ScoreCommand, FailuresNameTheFileLineOrOption) {
  std::ofstream((*folder_) / "bad.csv") << "block,time_s,length_s,changed,source1_deg\n"
                                           "0,0,0.064,1,12\n1,0.064,0.064,1,twelve\n";
  // The leading file column is what makes this one table of two recordings, each with a single
  // block.
  std::ofstream((*folder_) / "two.csv") << "file,block,time_s,length_s,changed,source1_deg\n"
                                           "a.wav,0,0,0.064,1,12\nb.wav,0,0,0.064,1,13\n";
  // Status 1 stands for a file that cannot be read or understood, 2 for options that are wrong,
  // missing or do not fit together.
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  const std::vector<Case> cases = {
      {{"score", "room.csv", "--truth", "none.truth.csv"}, 1, "cannot read truth 'none.truth.csv'"},
      {{"score", "room.csv", "--truth", "room.wav"}, 1, "truth 'room.wav'"},
      {{"score", "bad.csv", "--truth", "room.truth.csv"}, 1,
       "'bad.csv' line 3: source1_deg is neither a number nor empty"},
      {{"score", "two.csv", "--truth", "room.truth.csv"}, 2,
       "holds 2 recordings (a.wav, b.wav): choose one with --recording NAME"},
      {{"score", "two.csv", "--truth", "room.truth.csv", "--recording", "c.wav"}, 2,
       "--recording c.wav is not in 'two.csv'"},
      {{"score", "room.csv", "--truth", "room.truth.csv", "--skip", "-1"}, 2,
       "--skip -1 must be 0 or more seconds"},
      {{"score", "room.csv"}, 2, "--truth is required"},
      {{"analyze", "room.wav", "room.wav", "--spacing", "0.05", "--truth", "room.truth.csv"}, 2,
       "--truth scores one recording; 2 are given"},
      {{"analyze", "room.wav", "--spacing", "0.05", "--skip", "1"}, 2, "--skip"},
  };
  for (const Case& c : cases) {
    const Outcome o = RunBearingscan(c.args, folder_->path());
    EXPECT_EQ(o.status, c.status) << c.message << ": " << o.err;
    EXPECT_TRUE(Has(o.err, c.message)) << o.err;
    // Each failure must be a single line, with no usage text or second message after it.
    EXPECT_EQ(o.errLines().size(), 1u) << o.err;
  }
  // The table refused above for holding two recordings is accepted once one of them is named.
  const Outcome chosen = RunBearingscan(
      {"score", "two.csv", "--truth", "room.truth.csv", "--recording", "b.wav", "--json"},
      folder_->path());
  EXPECT_EQ(chosen.status, 0) << chosen.err;
}

}  // namespace
}  // namespace commandtest
