// What the processing remembers from one block to the next, besides the working storage.
#pragma once

#include <cstdint>

#include "config/settings.h"

struct ProcessingState {
  double doaOutput[kDirectionSlots];      // latest output frame; 999 in empty slots
  double doaPrevious[kDirectionSlots];    // smoothed directions of the last active block
  double doaHistory[kDirectionSlots][3];  // last three raw directions per slot, oldest first
  int32_t updateCounter;                  // position within the matrix methods' update interval

  // Activity detector.
  double noiseEnergySmoothing;  // weight of the old value when noiseEnergy adapts, 0.75
  double activityRatio;         // 4.0
  double noiseEnergy;           // running block energy of noise
  double noiseEnergyFloor;      // lower bound of noiseEnergy
};

// The output frame of an effect that has processed nothing: 0 in the first numSources slots,
// the empty value in the others. Set at construction and by Reset.
inline void StartDirectionOutput(ProcessingState& p, int32_t numSources) {
  for (int32_t j = 0; j < kDirectionSlots; ++j)
    p.doaOutput[j] = j < numSources ? 0.0 : kEmptySlotValue;
}

// The noise estimate's floor as a share of its starting value.
inline constexpr double kNoiseFloorShare = 1.0 / 64.0;

// The activity detector's starting point for blocks of blockLength samples at the host's
// reference level: twice the energy of a block at that level, floored at 1/64 of it. Set at
// construction, by a new block length and by Reset.
inline void StartNoiseEstimate(ProcessingState& p, double referenceLevel, int32_t blockLength) {
  p.noiseEnergy = referenceLevel * referenceLevel * 2.0 * blockLength;
  p.noiseEnergyFloor = p.noiseEnergy * kNoiseFloorShare;
}
