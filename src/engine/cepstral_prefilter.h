// Cepstral pre-filter of the two outer microphones: subtracts a slowly adapting average of the
// real cepstrum from each active block, which removes the stationary spectral colouring that
// the two microphones do not share while leaving the delay between them intact.
#pragma once

#include <cstdint>

#include "config/effect_state.h"
#include "dsp/complex.h"
#include "dsp/fft.h"

// x: packed real spectrum of n values (n >= 4), modified in place (its sign normalised so
// that DC is not negative, and every imaginary part negated). v receives n complex values:
// the logarithm of the conjugate of every bin, mirrored so that v[n-k] = conj(v[k]). A
// zero-magnitude bin gets the most negative finite double as its logarithm, phase 0.
void PackedToLogSpectrum(double* x, dsp::Complex* v, int32_t n);

// Reads v[0..n/2] and writes the packed real spectrum y of n values: exp of each log value,
// conjugated back. Undoes PackedToLogSpectrum up to the sign normalisation.
void LogToPackedSpectrum(const dsp::Complex* v, double* y, int32_t n);

// What one filtering works with besides the block and its average: the exponential window and
// its inverse (n values each), two scratch arrays of n values, two of n complex values, and the
// real and complex transforms of n points.
struct CepstralWork {
  const double* window;
  const double* windowInverse;
  double* scratch;
  double* cepstrum;
  dsp::Complex* complexA;
  dsp::Complex* complexB;
  const dsp::RealFftSetup* realSetup;
  uint8_t* realWork;
  const dsp::ComplexFftSetup* complexSetup;
  uint8_t* complexWork;
};

// Filters block x of n samples in place with the running cepstrum average, which moves towards
// the block's cepstrum by factor. When the filtered block or the new average would not be
// finite, the block stays unfiltered and the average unchanged.
void FilterBlockCepstrally(double* x, double* average, int32_t n, double factor,
                           const CepstralWork& work);

// The current block of outerPair[k] in channelBuffer, with running average cepstrumAverage[k].
void FilterOuterChannel(EffectState& e, int32_t k);

// Both outer microphones, entry 0 then entry 1.
void PrefilterOuterChannels(EffectState& e);
