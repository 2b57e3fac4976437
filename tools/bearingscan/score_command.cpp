// bearingscan score: an analysis's results against the truth of its scene.

#include <cstdio>
#include <iostream>
#include <memory>

#include "analysis/results_table.h"
#include "analysis/table_text.h"
#include "command_errors.h"
#include "command_line.h"
#include "commands.h"
#include "direction_table.h"
#include "option_values.h"
#include "score_report.h"
#include "scene_truth.h"

namespace bearingscan {
namespace {

// Returns the recording whose file name equals the requested one exactly, the first if several
// match. Without a request, the table must hold just one. The names gathered on the way serve the
// error texts. The list must not be empty, since front() needs an element.
analysis::ResultsRecording ChooseRecording(std::vector<analysis::ResultsRecording> all,
                                           const ScoreRequest& r) {
  std::string names;
  for (const analysis::ResultsRecording& one : all) {
    if (!r.recording.empty() && one.file == r.recording) return one;
    names += (names.empty() ? "" : ", ") + one.file;
  }
  if (!r.recording.empty())
    throw UsageError("--recording " + r.recording + " is not in '" + r.results + "' (it holds " +
                     names + ")");
  if (all.size() > 1)
    throw UsageError("'" + r.results + "' holds " + std::to_string(all.size()) +
                     " recordings (" + names + "): choose one with --recording NAME");
  return all.front();
}

}  // namespace

void CheckSkip(double skipSeconds) {
  // The comparison is negated so that NaN is refused along with negative values; skipSeconds < 0.0
  // would let NaN through.
  if (!(skipSeconds >= 0.0))
    throw UsageError("--skip " + FormatDouble(skipSeconds) + " must be 0 or more seconds");
}

// Checks the options before opening files, then reads the results, picks one recording, scores it
// against the truth and prints the report. The return value is 0 however poor the score is;
// failures leave as exceptions.
int RunScore(const ScoreRequest& r) {
  CheckSkip(r.skipSeconds);
  // Covers a request that arrives with an empty path, which the parser's required() alone does not
  // describe.
  if (r.truth.empty()) throw UsageError("--truth is required");
  std::vector<analysis::ResultsRecording> all;
  try {
    all = analysis::ReadResults(r.results);
  } catch (const analysis::TableError& e) {
    throw InputError(e.what());
  }
  const analysis::ResultsRecording results = ChooseRecording(std::move(all), r);
  const TruthTrack truth = ReadTruth(r.truth);
  const analysis::ScoreOptions options{r.skipSeconds};
  const analysis::Score score = analysis::ScoreBlocks(results.blocks, truth, options);
  const std::string text = r.json ? ScoreJson(score, r.results, r.truth, options)
                                  : ScoreText(score, r.results + " against " + r.truth, options);
  // The flush comes before the test because buffered output may fail only when it is written out,
  // for instance on a full disk.
  std::cout << text << std::flush;
  if (!std::cout) throw InputError("cannot write the score to standard output");
  return 0;
}

Subcommand AddScoreCommand(CLI::App& app) {
  // The options are bound to the request's fields by reference and filled in during parsing, after
  // this function has returned. The shared pointer captured by the returned callback keeps the
  // request alive until then; a local object would leave those references dangling.
  auto request = std::make_shared<ScoreRequest>();
  ScoreRequest& r = *request;
  CLI::App* c = app.add_subcommand(
      "score", "score an analysis's table (CSV or JSON) against the truth of its scene");
  c->footer(
      "Per source: the mean and median absolute error over the blocks that lie wholly inside its "
      "sounding intervals, the shares within 5 and 10 degrees, and the blocks with no direction. "
      "Each block's directions go to the truths by the assignment with the smallest total "
      "error. A source is found when its median error is within 10 degrees.\n");
  c->add_option("results", r.results,
                "the table analyze wrote (-o FILE.csv or FILE.json), read by column names")
      ->type_name("FILE")
      ->required();
  AddTextOption(*c, "--truth", r.truth,
                "the truth file (simulate writes SCENE.truth.csv beside SCENE.wav)", "FILE")
      ->required();
  AddNumberOption(*c, "--skip", r.skipSeconds,
                  "leave out the blocks that start in the first SECONDS (default 0)");
  AddTextOption(*c, "--recording", r.recording,
                "the recording to score when the table holds several (its file column)", "NAME");
  c->add_flag("--json", r.json, "print the score as JSON");
  return {c, [request] { return RunScore(*request); }};
}

}  // namespace bearingscan
