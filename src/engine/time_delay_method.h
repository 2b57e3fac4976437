// Multichannel time-delay estimate (method code 16): every microphone pair is cross-correlated,
// the delays of each pair's strongest peaks are kept, and the delays of all pairs are combined
// into one direction per source by a least-squares fit of the far-field model.
#pragma once

#include <cstdint>

#include "config/effect_state.h"
#include "dsp/fft.h"

// The circular correlation of two packed spectra xi, xj of n values (xi conj(xj), transformed
// back) into r, then its lags -half .. half into window as CorrelationToLagWindow places them.
void PairLagWindow(const double* xi, const double* xj, double* r, int32_t n, int32_t half,
                   double* window, const dsp::RealFftSetup* setup, uint8_t* work);

// The least-squares sine of the far-field model from the delays tau[q] (seconds) of `pairs`
// pairs with baselines b[q] (metres): -c sum(b tau) / sum(b^2), given normInverse =
// 1 / sum(b^2). Works in tau, which it overwrites.
double FitSineToDelays(double* tau, const double* baselines, double normInverse, int32_t pairs);

// Reads the current block of every microphone from channelBuffer, writes numSources directions
// in degrees to doaOutput. Works in channelSpectrum, blockScratch, correlationWindow, pairDelays
// and pairScratch. Allocates nothing.
void EstimateByTimeDelays(EffectState& e);
