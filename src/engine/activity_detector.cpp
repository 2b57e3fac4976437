#include "engine/activity_detector.h"

namespace {

// The estimate adapts only while the block energy stays below this share of the activity
// threshold, so loud blocks never pull the noise estimate up.
constexpr double kActivityUpdateFactor = 0.625;

}  // namespace

double BlockEnergy(EffectState& e) {
  const int32_t n = e.settings.blockLength;
  const double* block = e.storage.channelBuffer[0] + e.settings.historyLength;
  // Four running sums over every fourth sample, so that the additions need not wait for one
  // another; the energy only meets thresholds, where the different rounding does not matter.
  double sums[4] = {0.0, 0.0, 0.0, 0.0};
  const int32_t whole = n - n % 4;
  for (int32_t i = 0; i < whole; i += 4) {
    for (int32_t j = 0; j < 4; ++j) sums[j] += block[i + j] * block[i + j];
  }
  for (int32_t i = whole; i < n; ++i) sums[0] += block[i] * block[i];
  return (sums[0] + sums[1]) + (sums[2] + sums[3]);
}

bool ClassifyBlock(ProcessingState& p, double blockEnergy) {
  if (blockEnergy <= p.activityRatio * kActivityUpdateFactor * p.noiseEnergy) {
    p.noiseEnergy =
        (1.0 - p.noiseEnergySmoothing) * blockEnergy + p.noiseEnergySmoothing * p.noiseEnergy;
  }
  if (p.noiseEnergyFloor > p.noiseEnergy) p.noiseEnergy = p.noiseEnergyFloor;
  return blockEnergy >= p.activityRatio * p.noiseEnergy;
}
