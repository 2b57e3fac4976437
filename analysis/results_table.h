#pragma once
// Reading an analysis's results for scoring: the table `bearingscan analyze` writes, or one made
// by other means with the same columns.
//
// CSV: a header row naming the columns, found by name in any order: time_s (the block's start,
// seconds), length_s (its length), source1_deg, source2_deg, ... (an empty cell: no direction),
// and optionally file (rows of several recordings). Other columns are ignored.
// JSON: an object with "blocks", or with "recordings", a list of such objects each with "file".
// A block holds "time_s", "length_s" (or the object's "sample_rate" and "block_length" with the
// block's index "block") and "directions_deg", a list with null for no direction.

#include <string>
#include <vector>

#include "analysis/scoring.h"

namespace analysis {

struct ResultsRecording {
  std::string file;  // empty when the table names none
  std::vector<ScoredBlock> blocks;
};

// `name` names the table in errors; they throw TableError naming the line at fault.
std::vector<ResultsRecording> ResultsFromCsv(const std::vector<std::string>& lines,
                                             const std::string& name);
std::vector<ResultsRecording> ResultsFromJson(const std::string& text, const std::string& name);
// Reads a results file, JSON when its first character other than a space is '{', else CSV.
std::vector<ResultsRecording> ReadResults(const std::string& path);

}  // namespace analysis
