/*
 * Hands each block to the estimator and its peaks to the post-filter only when the block was
 * active, so silence neither ages nor moves a track.
 */
#include "analysis/srp_method.h"

#include <cmath>

namespace analysis {
namespace {

int32_t LoseAfterBlocks(const SrpSettings& s) {
  // One second at 48000 Hz in blocks of 1024 is 46.875 blocks, rounded up to 47.
  return static_cast<int32_t>(std::ceil(kSrpLoseTrackSeconds * s.sampleRate / s.blockLength));
}

}  // namespace

SrpMethod::SrpMethod(const SrpSettings& settings)
    : estimator_(settings), postFilter_(settings.sources, LoseAfterBlocks(settings)) {}

bool SrpMethod::ProcessBlock(const double* samples, int64_t frameStride, int64_t channelStride) {
  const bool active = estimator_.ProcessBlock(samples, frameStride, channelStride);
  if (active) postFilter_.Update(estimator_.peaks(), estimator_.peakCount());
  return active;
}

void SrpMethod::Reset() {
  estimator_.Reset();
  postFilter_.Reset();
}

}  // namespace analysis
