// The energy-based activity detector: compares the energy of microphone 0's block with a
// running estimate of the noise energy, which adapts only on blocks close to the noise (the
// energy is summed while the block is gathered, see block_gather.h).
#pragma once

#include <cstdint>

#include "config/effect_state.h"

// Adapts noiseEnergy to the block when the block energy is at most 2.5 times the estimate,
// holds it at its floor, and returns whether the block is active: energy at least 4 times the
// estimate. An energy that is not a number neither adapts nor counts as active.
bool ClassifyBlock(ProcessingState& p, double blockEnergy);
