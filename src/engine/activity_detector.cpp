#include "engine/activity_detector.h"

namespace {

// The estimate adapts only while the block energy stays below this share of the activity
// threshold, so loud blocks never pull the noise estimate up.
constexpr double kActivityUpdateFactor = 0.625;

}  // namespace

double BlockEnergy(const double* block, int32_t n) {
  // Squares summed in sample order with one accumulator: the activity test compares this sum
  // with thresholds, and any other order could round a block at the threshold to the other side.
  double sum = 0.0;
  for (int32_t i = 0; i < n; ++i) sum += block[i] * block[i];
  return sum;
}

double ActivityEnergy(const EffectState& e) {
  return BlockEnergy(e.storage.channelBuffer[0] + e.settings.historyLength, e.settings.blockLength);
}

bool ClassifyBlock(ProcessingState& p, double blockEnergy) {
  if (blockEnergy <= p.activityRatio * kActivityUpdateFactor * p.noiseEnergy) {
    p.noiseEnergy =
        (1.0 - p.noiseEnergySmoothing) * blockEnergy + p.noiseEnergySmoothing * p.noiseEnergy;
  }
  if (p.noiseEnergyFloor > p.noiseEnergy) p.noiseEnergy = p.noiseEnergyFloor;
  return blockEnergy >= p.activityRatio * p.noiseEnergy;
}
