#include "activity_replay.h"

#include <cmath>

#include "config/processing_state.h"
#include "engine/activity_detector.h"

namespace bearingscan {
namespace {

// The plug-in's reference level at its 16-bit scale and the detector's constants, as the
// plug-in sets them when it is constructed.
constexpr double kReferenceLevel = 1024.0;
constexpr double kNoiseEnergySmoothing = 0.75;
constexpr double kActivityRatio = 4.0;

}  // namespace

int64_t ActiveBlocks(const std::vector<double>& energies, int32_t blockLength, double gain) {
  ProcessingState p{};
  p.noiseEnergySmoothing = kNoiseEnergySmoothing;
  p.activityRatio = kActivityRatio;
  StartNoiseEstimate(p, kReferenceLevel, blockLength);
  int64_t active = 0;
  for (const double energy : energies) {
    if (std::isnan(energy)) continue;
    active += ClassifyBlock(p, energy * gain * gain) ? 1 : 0;
  }
  return active;
}

}  // namespace bearingscan
