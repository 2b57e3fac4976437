#pragma once
// A score of an analysis against the truth of its scene, as the command prints it: a table a
// line per source, or JSON for scripts.

#include <string>
#include <vector>

#include "analysis/scoring.h"
#include "plugin_session.h"

namespace bearingscan {

// The blocks of an analysis as scoring takes them: start, length and each slot's direction.
std::vector<analysis::ScoredBlock> ScoredBlocksOf(const Analysis& analysis);

// `what` says what was scored against what ("results.csv against scene.truth.csv").
std::string ScoreText(const analysis::Score& score, const std::string& what,
                      const analysis::ScoreOptions& options);
// JSON numbers that have no value (no block with a direction) are null.
std::string ScoreJson(const analysis::Score& score, const std::string& results,
                      const std::string& truth, const analysis::ScoreOptions& options);

}  // namespace bearingscan
