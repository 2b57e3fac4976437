#pragma once
// The srp method as callers use it: blocks of samples in, one direction per source slot out.
// The estimator's peaks of each active block pass through the srp post-filter; inactive blocks
// keep the previous directions.

#include <cstdint>

#include "analysis/srp_estimator.h"
#include "analysis/srp_postfilter.h"

namespace analysis {

// A slot loses its track after this long of active blocks without a peak for it.
inline constexpr double kSrpLoseTrackSeconds = 1.0;

class SrpMethod {
 public:
  // Throws std::invalid_argument with CheckSrpSettings' message for settings it cannot run.
  explicit SrpMethod(const SrpSettings& settings);

  // As SrpEstimator::ProcessBlock; returns whether the block was active, which is when the
  // directions may change. Allocates nothing.
  bool ProcessBlock(const double* samples, int64_t frameStride, int64_t channelStride);
  void Reset();

  // settings().sources directions in degrees; NaN in a slot with no direction.
  const double* directions() const { return postFilter_.output(); }
  const SrpEstimator& estimator() const { return estimator_; }
  const SrpSettings& settings() const { return estimator_.settings(); }

 private:
  SrpEstimator estimator_;
  SrpPostFilter postFilter_;
};

}  // namespace analysis
