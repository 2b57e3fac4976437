// Cleans the raw directions of an active block: sorted ascending, each slot checked against
// its last three raw values, smoothed towards the previous output, empty slots marked.
#pragma once

#include "config/effect_state.h"

// Largest spread of a slot's last three raw directions that is still believed, in degrees.
inline constexpr double kOutlierSpread = 5.0;

// Raw doaOutput slots 0 .. numSources - 1 -> the output frame of the block, updating
// doaHistory and doaPrevious.
void PostFilterDirections(ProcessingState& p, int32_t numSources, double smoothing);
