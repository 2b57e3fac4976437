// Multichannel time-delay estimate (method code 16): every microphone pair is cross-correlated,
// the delays of each pair's strongest peaks are kept, and the delays of all pairs are combined
// into one direction per source by a least-squares fit of the far-field model.
#pragma once

#include <cstdint>

#include "config/effect_state.h"

// Reads the current block of every microphone from channelBuffer, writes numSources directions
// in degrees to doaOutput. Works in channelSpectrum, blockScratch, correlationWindow, pairDelays
// and pairScratch. Allocates nothing.
void EstimateByTimeDelays(EffectState& e);

// Places the lags -half .. half of a circular correlation r of n values (r[k] lag k, r[n - k]
// lag -k) into window[0 .. 2 half], lag k at index half + k. When the window is not shorter
// than the block, only lags -n/2 .. n/2 - 1 exist and the other entries are 0.
void CorrelationToLagWindow(const double* r, int32_t n, int32_t half, double* window);
