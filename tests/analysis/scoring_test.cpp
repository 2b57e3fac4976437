// Scoring against the truth: the assignment of directions to sources, which blocks count, the
// figures per source, and reading truth and results tables with errors that name the line.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "analysis/results_table.h"
#include "analysis/scoring.h"
#include "analysis/table_text.h"
#include "analysis/truth_track.h"

namespace {

using analysis::ScoredBlock;
using analysis::TableError;
using analysis::TruthTrack;

// Exercises block matching, scoring and the truth and results readers on small inputs built in
// memory. The scoring tests pair a synthetic truth from FixedTruth with hand-made blocks, while
// the reader tests pass literal lines or JSON text, with names such as "t.csv" serving as labels
// in error messages. kNone marks a slot without direction on the way in and an unmatched truth on
// the way out. Since NaN never equals itself, such results are checked with std::isnan. The tests
// share no mutable state, so they can run in any order.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// A truth sampled every 0.1 s over [0, seconds]: fixed directions, each source sounding inside
// its interval.
struct Interval {
  // In seconds. Both ends count as sounding, so {1.0, 1.2} marks the samples at 1.0, 1.1 and 1.2
  // active.
  double start, end;
};
// The interval on[s] belongs to degrees[s] and is read without a bounds check, so `on` needs at
// least as many entries as `degrees`.
TruthTrack FixedTruth(const std::vector<double>& degrees, const std::vector<Interval>& on,
                      double seconds) {
  TruthTrack t;
  t.degrees.resize(degrees.size());
  t.active.resize(degrees.size());
  // Rounding keeps the last sample when seconds * 10 falls just below a whole number. The end is
  // included: 4.0 s gives i = 0..40, 41 samples, so a block ending at 4.0 still lies within the
  // truth.
  for (int i = 0; i <= static_cast<int>(std::lround(seconds * 10)); ++i) {
    // Dividing a whole number each time, rather than adding 0.1 repeatedly, keeps rounding errors
    // from piling up along the track.
    const double time = i / 10.0;
    t.times.push_back(time);
    for (size_t s = 0; s < degrees.size(); ++s) {
      t.degrees[s].push_back(degrees[s]);
      // The tolerance absorbs rounding at the ends of an interval, and is far too small against
      // the 0.1 s step to take in a neighbouring sample.
      t.active[s].push_back(time >= on[s].start - 1e-9 && time <= on[s].end + 1e-9);
    }
  }
  return t;
}

// The result has one error per truth, in truth order, whatever slot the direction came from.
// Surplus directions leave no trace: {50, 11, -60} against {10} gives the single entry 1.
TEST(MatchBlock, TakesTheAssignmentWithTheSmallestTotalError) {
  struct Case {
    const char* name;
    std::vector<double> directions, truths, expected;  // expected NaN: unmatched
  };
  const std::vector<Case> cases = {
      {"in order", {10, -20}, {10, -20}, {0, 0}},
      {"swapped slots", {-20, 10}, {10, -20}, {0, 0}},
      // Closest pair first would give truth 0 the 10 (error 1), then truth 1 the 1 (79); the
      // total is smaller the other way round (8 + 70).
      {"closest pair first loses", {1, 10}, {9, 80}, {8, 70}},
      {"fewer directions", {-19}, {10, -20}, {kNone, 1}},
      {"a slot without direction", {kNone, 9}, {10, -20}, {1, kNone}},
      {"more directions", {50, 11, -60}, {10}, {1}},
      {"no direction", {kNone, kNone}, {10, -20}, {kNone, kNone}},
  };
  for (const Case& c : cases) {
    const std::vector<double> got = analysis::MatchBlock(c.directions, c.truths);
    // Must stop the test on a mismatch, because the loop below indexes c.expected with the
    // positions of got.
    ASSERT_EQ(got.size(), c.expected.size()) << c.name;
    for (size_t s = 0; s < got.size(); ++s) {
      if (std::isnan(c.expected[s]))
        EXPECT_TRUE(std::isnan(got[s])) << c.name << " truth " << s;
      else
        EXPECT_DOUBLE_EQ(got[s], c.expected[s]) << c.name << " truth " << s;
    }
  }
}

TEST(ScoreBlocks, CountsOnlyBlocksWhollyInsideTheSoundingIntervals) {
  // Source 1 sounds from 1.0 to 3.0 s; blocks of 0.5 s. The blocks at 0.5 (half before) and
  // 2.75 (past the end) are not its; 1.0, 1.5, 2.0 and 2.5 are.
  const TruthTrack truth = FixedTruth({20}, {{1.0, 3.0}}, 4.0);
  std::vector<ScoredBlock> blocks;
  // The two blocks outside the interval are 30 and 70 degrees off, so counting either by mistake
  // would shift the mean. The block at 2.5 ends exactly at 3.0 and still counts.
  const std::vector<std::pair<double, double>> rows = {
      {0.5, 50}, {1.0, 21}, {1.5, 26}, {2.0, kNone}, {2.5, 32}, {2.75, 90}};
  for (auto [start, d] : rows) blocks.push_back({start, 0.5, {d}});
  const analysis::Score score = analysis::ScoreBlocks(blocks, truth);
  ASSERT_EQ(score.sources.size(), 1u);
  const analysis::SourceScore& s = score.sources[0];
  // The total takes in every block passed here, whereas the source's own count holds just the four
  // inside its interval.
  EXPECT_EQ(score.blocks, 6u);
  EXPECT_EQ(s.blocks, 4u);
  EXPECT_EQ(s.noDirection, 1u);
  // Errors are 1, 6 and 12 degrees. The block without direction is counted in noDirection alone,
  // so the mean and the shares below divide by 3, not 4.
  EXPECT_DOUBLE_EQ(s.meanError, (1.0 + 6.0 + 12.0) / 3.0);
  EXPECT_DOUBLE_EQ(s.medianError, 6.0);
  EXPECT_DOUBLE_EQ(s.within5, 1.0 / 3.0);
  EXPECT_DOUBLE_EQ(s.within10, 2.0 / 3.0);
  EXPECT_TRUE(s.found);
}

TEST(ScoreBlocks, SkipsTheStartAndFindsByTheMedian) {
  const TruthTrack truth = FixedTruth({-40, 30}, {{0, 4}, {0, 4}}, 4.0);
  // Source 1 is right at first, wrong after; source 2 is wrong at first, right after.
  std::vector<ScoredBlock> blocks;
  for (int b = 0; b < 8; ++b) {
    const bool early = b < 4;
    // The matching keeps slot order in both halves: early errors are 0 and 50 degrees, late ones
    // 45 and 1 (total 46, against 96 when swapped).
    blocks.push_back({b * 0.5, 0.5, {early ? -40.0 : 5.0, early ? 80.0 : 31.0}});
  }
  struct Case {
    double skip;
    size_t blocks;
    bool found1, found2;
  };
  // A skip of 2.0 leaves the blocks starting at 2.0, 2.5, 3.0 and 3.5; the one starting exactly at
  // the limit is kept. The medians are then 45 and 1 degrees, so only source 2 is found.
  for (const Case c : {Case{0.0, 8, false, false}, Case{2.0, 4, false, true}}) {
    // With every block, the medians sit between a right and a wrong half: 22.5 and 25 degrees.
    const analysis::Score score = analysis::ScoreBlocks(blocks, truth, {c.skip});
    EXPECT_EQ(score.blocks, c.blocks) << c.skip;
    EXPECT_EQ(score.sources[0].found, c.found1) << c.skip;
    EXPECT_EQ(score.sources[1].found, c.found2) << c.skip;
    EXPECT_EQ(score.found(), size_t(c.found1) + size_t(c.found2)) << c.skip;
  }
}

TEST(ScoreBlocks, ASourceNeverSoundingWhollyHasNoFigures) {
  // The source sounds for 0.2 s and the blocks last 1 s, so neither fits inside. Their directions
  // are exactly right, yet must earn nothing: the median is NaN, since 0 would read as a perfect
  // score.
  const TruthTrack truth = FixedTruth({10}, {{1.0, 1.2}}, 2.0);
  const analysis::Score score = analysis::ScoreBlocks({{0.0, 1.0, {10}}, {1.0, 1.0, {10}}}, truth);
  EXPECT_EQ(score.sources[0].blocks, 0u);
  EXPECT_TRUE(std::isnan(score.sources[0].medianError));
  EXPECT_FALSE(score.sources[0].found);
}

TEST(TruthFromLines, ReadsColumnsByNameWithActivityOptional) {
  // The columns are out of order, one name has spaces around it, and the notes column is ignored.
  const TruthTrack t = analysis::TruthFromLines(
      {"# a scene", "source2_deg, time_s ,source1_deg,source1_active,notes", "-10,0,20,0,x",
       "-12,1,30,1,y"},
      "t.csv");
  ASSERT_EQ(t.sources(), 2u);
  EXPECT_EQ(t.description, std::vector<std::string>{"a scene"});
  // Halfway between the rows at 0 s (20) and 1 s (30), so the direction is interpolated linearly.
  EXPECT_DOUBLE_EQ(t.DegreesAt(0, 0.5), 25.0);
  EXPECT_DOUBLE_EQ(t.DegreesAt(1, 1.0), -12.0);
  EXPECT_FALSE(t.SoundsThroughout(0, 0.2, 0.8));
  EXPECT_TRUE(t.SoundsThroughout(1, 0.2, 0.8));  // no source2_active: always sounding
  EXPECT_FALSE(t.SoundsThroughout(1, 0.5, 1.5));  // past the last row
}

TEST(TruthFromLines, NamesTheLineAtFault) {
  struct Case {
    std::vector<std::string> lines;
    const char* message;
  };
  const std::vector<Case> cases = {
      {{"# only comments"}, "truth 't.csv': no header row"},
      {{"time,source1_deg", "0,1"}, "truth 't.csv' line 1: the header has no time_s column"},
      {{"#", "time_s,angle", "0,1"}, "truth 't.csv' line 2: the header has no source1_deg"},
      {{"time_s,source1_deg", "0,1", "0,2"}, "line 3: times must increase"},
      {{"time_s,source1_deg", "0,1", "1,abc"}, "line 3: source1_deg is not a number"},
      {{"time_s,source1_deg", "0,95"}, "line 2: source1_deg lies outside -90..90"},
      {{"time_s,source1_deg,source1_active", "0,5,2"}, "line 2: source1_active must be 0 or 1"},
      {{"time_s,source1_deg", "0"}, "line 2: source1_deg is not a number"},
      {{"time_s,source1_deg"}, "line 1: no rows below the header"},
  };
  for (const Case& c : cases) {
    try {
      analysis::TruthFromLines(c.lines, "t.csv");
      // Reached only if the reader did not throw; it records the failure and lets the remaining
      // cases run.
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const TableError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(ResultsFromCsv, ReadsColumnsByNameAndEmptyCellsAsNoDirection) {
  // Slots follow the number in the column name, not the column's position: source2_deg stands
  // first here but fills directions[1]. Rows with the same file form one recording, and the quoted
  // comma stays in the name.
  const auto recordings = analysis::ResultsFromCsv(
      {"block,changed,source2_deg,length_s,time_s,source1_deg,file",
       "0,1,-3.5,0.064,0,12,\"a,b.wav\"", "1,0,,0.064,0.064,13,\"a,b.wav\"",
       "0,1,7,0.128,0,,c.wav"},
      "r.csv");
  ASSERT_EQ(recordings.size(), 2u);
  EXPECT_EQ(recordings[0].file, "a,b.wav");
  ASSERT_EQ(recordings[0].blocks.size(), 2u);
  const ScoredBlock& b = recordings[0].blocks[1];
  EXPECT_DOUBLE_EQ(b.start, 0.064);
  EXPECT_DOUBLE_EQ(b.length, 0.064);
  // An empty cell keeps its slot as NaN instead of shortening the list.
  ASSERT_EQ(b.directions.size(), 2u);
  EXPECT_DOUBLE_EQ(b.directions[0], 13.0);
  EXPECT_TRUE(std::isnan(b.directions[1]));
  EXPECT_EQ(recordings[1].file, "c.wav");
  EXPECT_TRUE(std::isnan(recordings[1].blocks[0].directions[0]));
}

TEST(ResultsFromJson, ReadsTheTableAnalyzeWritesWithNullAsNoDirection) {
  // The object's rate and block length stand in for a block's missing start and length.
  const std::string one =
      "{\"sample_rate\": 16000, \"block_length\": 1024, \"blocks\": [\n"
      "  {\"block\": 0, \"time_s\": 0, \"length_s\": 0.064, \"directions_deg\": [1.5, null]},\n"
      "  {\"block\": 1, \"directions_deg\": [null, -2e1]}\n]}";
  const auto r = analysis::ResultsFromJson(one, "r.json");
  ASSERT_EQ(r.size(), 1u);
  ASSERT_EQ(r[0].blocks.size(), 2u);
  // Block 1 gives no times, so its start is 1 * 1024 / 16000 = 0.064 s and its length 1024 / 16000
  // = 0.064 s.
  EXPECT_DOUBLE_EQ(r[0].blocks[1].start, 0.064);
  EXPECT_DOUBLE_EQ(r[0].blocks[1].length, 0.064);
  EXPECT_DOUBLE_EQ(r[0].blocks[0].directions[0], 1.5);
  EXPECT_TRUE(std::isnan(r[0].blocks[0].directions[1]));
  EXPECT_DOUBLE_EQ(r[0].blocks[1].directions[1], -20.0);

  // The other accepted form, a list of recordings with their file names. A recording with no
  // blocks is kept.
  const auto several = analysis::ResultsFromJson(
      "{\"recordings\": [{\"file\": \"x\\\"y.wav\", \"blocks\": []}, {\"file\": \"z.wav\", "
      "\"blocks\": [{\"time_s\": 1, \"length_s\": 0.5, \"directions_deg\": [3]}]}]}",
      "r.json");
  ASSERT_EQ(several.size(), 2u);
  EXPECT_EQ(several[0].file, "x\"y.wav");
  EXPECT_EQ(several[1].blocks.at(0).start, 1.0);
}

TEST(Results, ErrorsNameTheLineAtFault) {
  struct Case {
    bool json;
    std::string text;
    const char* message;
  };
  const std::vector<Case> cases = {
      {false, "block,source1_deg,length_s\n0,1,0.1", "'r' line 1: the header has no time_s"},
      {false, "time_s,length_s,source1_deg\n0,0.1,1\n0.1,0.1,x", "'r' line 3: source1_deg is neither"},
      {false, "time_s,length_s,source1_deg\n0,0,1", "'r' line 2: length_s must be above 0"},
      {false, "time_s,length_s,source1_deg\n0,0.1", "'r' line 2: the row has 2 cells"},
      {false, "time_s,length_s,source1_deg\n", "no rows below the header"},
      {true, "{\"blocks\": [\n{\"time_s\": 0, \"length_s\": 1,\n \"directions_deg\": [\"a\"]}]}",
       "'r' line 3: a direction is neither a number nor null"},
      {true, "{\"blocks\": [\n{\"length_s\": 1, \"directions_deg\": []}]}",
       "'r' line 2: a block has no time_s"},
      {true, "{\"blocks\": [\n{\"time_s\": 0, \"length_s\": 1, \"directions_deg\": [1,]}]}",
       "'r' line 2: expected a JSON value"},
      {true, "{\"samples\": []}", "'r' line 1: the object has no \"blocks\" list"},
      {true, "{\"blocks\": []} x", "text after the end"},
  };
  for (const Case& c : cases) {
    try {
      if (c.json) {
        analysis::ResultsFromJson(c.text, "r");
      } else {
        std::vector<std::string> lines;
        size_t at = 0;
        // Allowing at to equal the size turns a final newline into a last empty line: a header
        // ending in one yields the header and "", which must still be reported as having no rows.
        while (at <= c.text.size()) {
          const size_t end = c.text.find('\n', at);
          lines.push_back(c.text.substr(at, end == std::string::npos ? std::string::npos : end - at));
          if (end == std::string::npos) break;
          at = end + 1;
        }
        analysis::ResultsFromCsv(lines, "r");
      }
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const TableError& e) {
      // Looks for a part of the message, so a case can leave out the words around it.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
