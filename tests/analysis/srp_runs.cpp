/*
 * Turns per-channel recordings into frame order, streams them through one SrpMethod and scores the
 * collected directions against a known angle. RunSrp interleaves once, then feeds whole blocks in
 * time order, since the method's averages carry over between blocks. BestSlotMedianError needs
 * only the resulting SrpRun.
 */
#include "srp_runs.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace srp_test {

std::vector<double> Interleave(const std::vector<std::vector<double>>& channels) {
  const size_t m = channels.size(), n = channels.empty() ? 0 : channels[0].size();
  std::vector<double> out(m * n);
  for (size_t t = 0; t < n; ++t)
    for (size_t c = 0; c < m; ++c) out[t * m + c] = channels[c][t];
  return out;
}

SrpRun RunSrp(const analysis::SrpSettings& settings,
              const std::vector<std::vector<double>>& channels) {
  analysis::SrpMethod method(settings);
  const std::vector<double> samples = Interleave(channels);
  const int64_t m = static_cast<int64_t>(channels.size());
  const int64_t frames = m == 0 ? 0 : static_cast<int64_t>(channels[0].size());
  SrpRun run;
  run.blockSeconds = static_cast<double>(settings.blockLength) / settings.sampleRate;
  // Samples short of a last whole block are dropped: 16000 frames at 1024 give 15 blocks and leave
  // 640 unused.
  for (int64_t start = 0; start + settings.blockLength <= frames; start += settings.blockLength) {
    run.active.push_back(method.ProcessBlock(samples.data() + start * m, m, 1));
    std::array<double, 4> d;
    // Slots past settings.sources stay NaN; the array holds four, so sources must not exceed 4.
    d.fill(std::numeric_limits<double>::quiet_NaN());
    for (int32_t s = 0; s < settings.sources; ++s) d[s] = method.directions()[s];
    run.directions.push_back(d);
  }
  return run;
}

double BestSlotMedianError(const SrpRun& run, double truth, double fromSeconds) {
  double best = 180.0;
  for (size_t slot = 0; slot < 4; ++slot) {
    std::vector<double> errors;
    for (size_t b = 0; b < run.directions.size(); ++b) {
      if (static_cast<double>(b) * run.blockSeconds < fromSeconds) continue;
      const double d = run.directions[b][slot];
      // A NaN left in would break the ordering std::sort relies on.
      errors.push_back(std::isnan(d) ? 180.0 : std::fabs(d - truth));
    }
    if (errors.empty()) continue;
    std::sort(errors.begin(), errors.end());
    // An even count takes the upper middle: 1, 2, 3, 180 gives 3.
    best = std::min(best, errors[errors.size() / 2]);
  }
  return best;
}

}  // namespace srp_test
