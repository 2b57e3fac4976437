#pragma once
// Scoring an analysis against the truth: per source, the errors over the blocks that lie wholly
// inside its sounding intervals, estimates matched to truths block by block by the assignment
// with the smallest total error.

#include <cstddef>
#include <vector>

#include "analysis/truth_track.h"

namespace analysis {

// One analysis block: when it starts, how long it is, and each reported slot's direction
// (NaN where the slot has none).
struct ScoredBlock {
  double start = 0.0;
  double length = 0.0;
  std::vector<double> directions;
};

struct ScoreOptions {
  double skipSeconds = 0.0;  // blocks starting before this are left out (start-up)
};

// A source is found when its median error is within this many degrees.
inline constexpr double kFoundWithinDegrees = 10.0;

struct SourceScore {
  size_t blocks = 0;      // blocks wholly inside the source's sounding intervals
  size_t noDirection = 0;  // of those, blocks with no direction matched to it
  // Over the blocks with a direction (NaN when there are none):
  double meanError = 0.0, medianError = 0.0;  // absolute error, degrees
  double within5 = 0.0, within10 = 0.0;       // shares of those blocks
  bool found = false;                          // median error within kFoundWithinDegrees
};

struct Score {
  std::vector<SourceScore> sources;  // one per truth source
  size_t blocks = 0;                 // blocks scored (after the skipped start)
  size_t found() const;
};

// The absolute differences, in degrees, of the best assignment of one block's directions to the
// truths: result[s] for truth s, NaN when no direction went to it. Slots without a direction
// (NaN) take part in nothing; with fewer directions than truths some truths go unmatched, with
// more some directions go unused. The assignment minimises the sum of the matched differences.
std::vector<double> MatchBlock(const std::vector<double>& directions,
                               const std::vector<double>& truths);

// Every truth takes part in each block's assignment, sounding or not, because a direction held
// through a pause is still the estimate of that source; only the sources sounding throughout
// the block count it. The truth of a block is the direction at its middle.
Score ScoreBlocks(const std::vector<ScoredBlock>& blocks, const TruthTrack& truth,
                  const ScoreOptions& options = {});

}  // namespace analysis
