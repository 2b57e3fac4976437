/*
 * Measures how far reported directions lie from the true ones. ScoreBlocks takes the truths at
 * each block's middle, lets MatchBlock pair them with the block's directions, and collects the
 * errors per source. Once all blocks are through, it turns each source's errors into a mean, a
 * median, shares and the found flag.
 */
#include "analysis/scoring.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>

namespace analysis {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Takes a copy to sort, so the caller's order stays. The list must not be empty: {3, 9, 1, 4}
// sorts to 1, 3, 4, 9 and gives 3.5.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

}  // namespace

size_t Score::found() const {
  return static_cast<size_t>(
      std::count_if(sources.begin(), sources.end(), [](const SourceScore& s) { return s.found; }));
}

// The total decides, not the nearest pair: truths {10, 20} and directions {19, 40} pair in order
// for 9 + 20 = 29, because the crossed pairing costs 30 + 1 = 31.
std::vector<double> MatchBlock(const std::vector<double>& directions,
                               const std::vector<double>& truths) {
  std::vector<double> estimates;
  for (double d : directions) {
    if (std::isfinite(d)) estimates.push_back(d);
  }
  std::vector<double> best(truths.size(), kNaN);
  // Every injective pairing of the smaller side into the larger is tried, depth first: with at
  // most a handful of each that is a few hundred pairings.
  const bool byTruth = truths.size() <= estimates.size();
  const std::vector<double>& small = byTruth ? truths : estimates;
  const std::vector<double>& large = byTruth ? estimates : truths;
  if (small.empty()) return best;
  std::vector<size_t> pick(small.size()), bestPick;
  std::vector<bool> taken(large.size(), false);
  double bestTotal = std::numeric_limits<double>::infinity();
  std::function<void(size_t, double)> extend = [&](size_t k, double total) {
    // Differences are never negative, so a partial total that has reached the best cannot improve.
    // On a tie the first pairing found stays.
    if (total >= bestTotal) return;
    if (k == small.size()) {
      bestTotal = total;
      bestPick = pick;
      return;
    }
    for (size_t j = 0; j < large.size(); ++j) {
      if (taken[j]) continue;
      taken[j] = true;
      pick[k] = j;
      extend(k + 1, total + std::abs(small[k] - large[j]));
      taken[j] = false;
    }
  };
  extend(0, 0.0);
  for (size_t k = 0; k < small.size(); ++k) {
    // bestPick indexes the larger side, so which index is the truth depends on the side. Direction
    // {30} against truths {28, 90} picks truth 0, giving {2, NaN}.
    const size_t truth = byTruth ? k : bestPick[k];
    best[truth] = std::abs(small[k] - large[bestPick[k]]);
  }
  return best;
}

Score ScoreBlocks(const std::vector<ScoredBlock>& blocks, const TruthTrack& truth,
                  const ScoreOptions& options) {
  Score score;
  const size_t sources = truth.sources();
  score.sources.resize(sources);
  std::vector<std::vector<double>> errors(sources);
  for (const ScoredBlock& b : blocks) {
    if (b.start < options.skipSeconds) continue;
    ++score.blocks;
    std::vector<double> truths(sources);
    for (size_t s = 0; s < sources; ++s) truths[s] = truth.DegreesAt(s, b.start + b.length / 2.0);
    const std::vector<double> matched = MatchBlock(b.directions, truths);
    for (size_t s = 0; s < sources; ++s) {
      // Tested after matching, so a silent source can still claim its direction without being
      // counted.
      if (!truth.SoundsThroughout(s, b.start, b.start + b.length)) continue;
      ++score.sources[s].blocks;
      if (std::isnan(matched[s])) {
        ++score.sources[s].noDirection;
      } else {
        errors[s].push_back(matched[s]);
      }
    }
  }
  for (size_t s = 0; s < sources; ++s) {
    SourceScore& out = score.sources[s];
    const std::vector<double>& e = errors[s];
    if (e.empty()) {
      // With no errors the shares would be 0 / 0; found keeps its default of false.
      out.meanError = out.medianError = out.within5 = out.within10 = kNaN;
      continue;
    }
    const double n = static_cast<double>(e.size());
    out.meanError = std::accumulate(e.begin(), e.end(), 0.0) / n;
    out.medianError = Median(e);
    // Shares are of matched blocks only: of 10 blocks with 4 unmatched, 3 within 5 degrees give 3
    // / 6 = 0.5.
    out.within5 = static_cast<double>(std::count_if(e.begin(), e.end(), [](double x) { return x <= 5.0; })) / n;
    out.within10 = static_cast<double>(std::count_if(e.begin(), e.end(), [](double x) { return x <= 10.0; })) / n;
    out.found = out.medianError <= kFoundWithinDegrees;
  }
  return score;
}

}  // namespace analysis
