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
