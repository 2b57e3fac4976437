// Cepstral pre-filter of the two outer microphones: subtracts a slowly adapting average of the
// real cepstrum from each active block, which removes the stationary spectral colouring that
// the two microphones do not share while leaving the delay between them intact.
#pragma once

#include <cstdint>

#include "config/effect_state.h"
#include "dsp/complex.h"
#include "dsp/fft.h"

// What one filtering works with besides the block and its average: the exponential window and
// its inverse (n values each), two scratch arrays of n values, one of n complex values (used as
// 2 n doubles), and the real transform of n points.
struct CepstralWork {
  const double* window;
  const double* windowInverse;
  double* scratch;
  double* cepstrum;
  dsp::Complex* spectrum;
  const dsp::RealFftSetup* realSetup;
  uint8_t* realWork;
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
