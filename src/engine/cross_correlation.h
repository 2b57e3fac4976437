// The two-microphone methods: the outer pair's cross-spectrum, recursively averaged and
// weighted (none, smoothed coherence, phase transform or Eckart filter), transformed back into
// a lag window whose peaks give the directions. Spectra are packed real spectra of n values
// (dsp/fft.h); power averages hold bins 0 .. n/2.
#pragma once

#include <cstdint>

#include "config/effect_state.h"
#include "dsp/fft.h"

// g := xa conj(xb), bin by bin.
void CrossSpectrum(const double* xa, const double* xb, double* g, int32_t n);

// g := s g + (1 - s) average, stored back into average as well.
void AverageCrossSpectrum(double* g, double* average, int32_t n, double s);

// average[k] := (1 - s) |x[k]|^2 + s average[k].
void AveragePower(double* average, const double* x, int32_t n, double s);

// Smoothed coherence: g[k] /= sqrt(autoA[k] autoB[k]); a bin whose divisor is 0 stays.
void WeightByCoherence(double* g, const double* autoA, const double* autoB, int32_t n);

// Phase transform: every complex bin to unit magnitude (a zero bin stays 0); DC and Nyquist
// are set to 1 whatever their sign.
void WeightByPhase(double* g, int32_t n);

// Eckart filter: g[k] *= signal[k] / (noiseA[k] noiseB[k]); a bin without a noise estimate
// (a product of 0) stays.
void WeightByEckart(double* g, const double* signal, const double* noiseA, const double* noiseB,
                    int32_t n);

// The weighting the method code selects (2, 4 or 64; any other code leaves it as it is) on the
// averaged cross-spectrum in blockScratch, with that method's power averages brought up to the
// outer pair's spectra in channelSpectrum first.
void WeightCrossSpectrum(EffectState& e, int32_t code);

// Weighted cross-spectrum g (overwritten by the circular correlation) -> window, lags
// -half .. half as CorrelationToLagWindow places them.
void CrossSpectrumToLagWindow(double* g, int32_t n, int32_t half, double* window,
                              const dsp::RealFftSetup* setup, uint8_t* work);

// The whole method step of an active block: the outer pair's current blocks in channelBuffer
// -> their spectra in channelSpectrum, the averaged and weighted cross-spectrum (crossSpectrum
// and the method's power averages updated), the lag window in correlationWindow, numSources
// directions in doaOutput.
void EstimateByCrossCorrelation(EffectState& e);

// Inactive block with the Eckart filter: the outer pair's blocks -> noisePowerSpectra.
void LearnEckartNoise(EffectState& e);
