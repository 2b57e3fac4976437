// The two-microphone methods: the outer pair's cross-spectrum, recursively averaged and
// weighted (none, smoothed coherence, phase transform or Eckart filter), transformed back into
// a lag window whose peaks give the directions.
#pragma once

#include "config/effect_state.h"

// Current blocks of the outer pair -> block cross-spectrum G = Xa conj(Xb), packed, in
// blockScratch; also leaves Xa and Xb in the pair's channelSpectrum.
void BlocksToCrossSpectrum(EffectState& e);

// blockScratch G -> s G + (1 - s) crossSpectrum, stored back as the new crossSpectrum.
void AverageCrossSpectrum(EffectState& e);

// Weights the averaged cross-spectrum in blockScratch by the method the code selects (2, 4 or
// 64; any other code leaves it as it is), updating that method's power averages.
void WeightCrossSpectrum(EffectState& e, int32_t code);

// Weighted cross-spectrum in blockScratch -> circular correlation -> correlationWindow, where
// entry maxTotalLag + t holds lag t. A window longer than the block is zero where the block
// has no lag.
void CrossSpectrumToLagWindow(EffectState& e);

// The whole method step of an active block: writes numSources directions to doaOutput.
void EstimateByCrossCorrelation(EffectState& e);

// Inactive block with the Eckart filter: the outer pair's blocks -> noisePowerSpectra.
void LearnEckartNoise(EffectState& e);
