#include "config/work_budget.h"

#include "config/method_selection.h"

namespace {

// log2 of a block length, which is a power of two; 1 for the shortest blocks.
double Log2OfLength(int32_t n) {
  int32_t bits = 0;
  while (bits < 31 && (int64_t{1} << (bits + 1)) <= n) ++bits;
  return bits > 0 ? bits : 1;
}

// One real transform of n points, and one complex transform.
double RealTransform(double n, double logN) { return 1.5 * n * logN; }
double ComplexTransform(double n, double logN) { return 3.0 * n * logN; }

// The loop and call overhead of one candidate lag of one update.
constexpr double kCandidateOverhead = 100.0;
// The elementary functions of one entropy score, counting the Bessel function as several.
constexpr double kEntropyFunctions = 15.0;

// Listing the extrema of a window of w values and taking the strongest ones.
double PeakSearch(double w) { return 15.0 * w; }

}  // namespace

double BlockWork(const Settings& s) {
  const double n = s.blockLength > 0 ? s.blockLength : 1;
  const double logN = Log2OfLength(s.blockLength);
  const double m = s.numMics;
  const double pairs = s.pairCount;
  const double lags = s.lagCount;
  const double history = s.historyLength;
  const double real = RealTransform(n, logN);

  // The copies to the output pins and the channel buffers, the finiteness test, the energy.
  double work = 3.0 * n * m;
  if (s.cepstralPrefilter != 0) {
    // Each outer microphone: two real and two complex transforms, three elementary functions
    // a bin each way.
    work += 2.0 * (2.0 * real + 2.0 * ComplexTransform(n, logN) + 3.0 * n * kTranscendentalCost +
                   20.0 * n);
  }
  const int32_t code = s.algorithm;
  if (SelectsCrossCorrelation(code)) {
    work += 3.0 * real + 20.0 * n + PeakSearch(history);
  }
  if (SelectsTimeDelays(code)) {
    // Pair (i, j) searches a window of 2 (j - i) maxLag + 1 lags; the spans j - i of all pairs
    // add up to M (M^2 - 1) / 6.
    const double windows = pairs + 2.0 * s.maxLag * m * (m * m - 1.0) / 6.0;
    work += m * real + pairs * (real + 4.0 * n) + PeakSearch(windows);
  }
  if (SelectsMatrixScores(code)) {
    if (s.preWhitening != 0) work += m * (2.0 * real + 5.0 * n);
    const double interval = s.updateInterval > 0 ? s.updateInterval : 1;
    const double updates = n / interval;
    // Every update gathers the aligned samples, updates the upper triangle of each candidate's
    // matrix (three matrices of the candidate pass through the cache) and factors it; the
    // entropy score adds a solve and its elementary functions (a Bessel function among them).
    double perCandidate = kCandidateOverhead + m + 2.0 * m * m + m * m * m / 3.0;
    if (code == AlgorithmMinimumEntropy) {
      perCandidate += m * m + kEntropyFunctions * kTranscendentalCost;
    } else {
      perCandidate += m * m;
    }
    work += updates * lags * perCandidate + m * history + PeakSearch(lags);
  }
  return work;
}

double WorkPerSecond(const Settings& s) {
  const double rate = s.sampleRate > kLowestBudgetedRate ? s.sampleRate : kLowestBudgetedRate;
  const double n = s.blockLength > 0 ? s.blockLength : 1;
  return BlockWork(s) * rate / n;
}

bool FitsWorkBudget(const Settings& s) { return WorkPerSecond(s) <= kWorkBudgetPerSecond; }
