#include "engine/activity_detector.h"

namespace {

// The estimate adapts only while the block energy stays below this share of the activity
// threshold, so loud blocks never pull the noise estimate up.
constexpr double kActivityUpdateFactor = 0.625;

}  // namespace

bool ClassifyBlock(ProcessingState& p, double blockEnergy) {
  if (blockEnergy <= p.activityRatio * kActivityUpdateFactor * p.noiseEnergy) {
    p.noiseEnergy =
        (1.0 - p.noiseEnergySmoothing) * blockEnergy + p.noiseEnergySmoothing * p.noiseEnergy;
  }
  if (p.noiseEnergyFloor > p.noiseEnergy) p.noiseEnergy = p.noiseEnergyFloor;
  return blockEnergy >= p.activityRatio * p.noiseEnergy;
}
