#include "engine/time_delay_method.h"

#include <cmath>

#include "dsp/fft.h"
#include "dsp/vector_ops.h"
#include "engine/peak_search.h"

void CorrelationToLagWindow(const double* r, int32_t n, int32_t half, double* window) {
  if (2 * half + 1 < n) {
    for (int32_t k = 0; k <= half; ++k) window[half + k] = r[k];
    for (int32_t k = 1; k <= half; ++k) window[half - k] = r[n - k];
    return;
  }
  for (int32_t i = 0; i <= 2 * half; ++i) window[i] = 0.0;
  for (int32_t k = 0; k < n / 2; ++k) window[half + k] = r[k];
  for (int32_t k = 0; k < n / 2; ++k) window[half - n / 2 + k] = r[n / 2 + k];
}

void EstimateByTimeDelays(EffectState& e) {
  const Settings& s = e.settings;
  WorkingStorage& w = e.storage;
  const int32_t mics = s.numMics;
  const int32_t n = s.blockLength;

  // Pair correlations in pair order. Running i downwards means every spectrum a pair needs
  // is already there, so each microphone is transformed exactly once.
  int32_t p = 0;
  for (int32_t i = mics - 1; i >= 0; --i) {
    dsp::RealFftForward(w.channelBuffer[i] + s.historyLength, w.channelSpectrum[i], w.realFftSetup,
                        w.realFftWork);
    for (int32_t j = i + 1; j < mics; ++j, ++p) {
      for (int32_t k = 0; k < n; ++k) w.blockScratch[k] = w.channelSpectrum[j][k];
      dsp::SpectrumMulConjugate(w.channelSpectrum[i], w.blockScratch, n);
      dsp::RealFftInverseInPlace(w.blockScratch, w.realFftSetup, w.realFftWork);
      const int32_t half = (j - i) * s.maxLag;
      CorrelationToLagWindow(w.blockScratch, n, half, w.correlationWindow);
      SearchPeaks(e, w.correlationWindow, 2 * half + 1, w.pairDelays[p], kDelayMode);
    }
  }

  // The s-th strongest peak of every pair is attributed to source s; the least-squares
  // estimate of sin(theta) from all pair delays is 343.7 * sum(b tau) / sum(b^2).
  const int32_t pairs = s.pairCount;
  for (int32_t source = 0; source < s.numSources; ++source) {
    for (int32_t q = 0; q < pairs; ++q) w.pairScratch[q] = w.pairDelays[q][source];
    dsp::VecScaleInPlace(-kSpeedOfSound * w.baselineNormInverse, w.pairScratch, pairs);
    dsp::VecMultiplyInPlace(w.pairBaselines, w.pairScratch, pairs);
    double x = 0.0;
    dsp::VecSum(w.pairScratch, pairs, &x);
    if (x > 1.0) x = 1.0;
    if (x < -1.0) x = -1.0;
    if (std::isnan(x)) x = 0.0;  // delays that overflowed carry no direction; read broadside
    e.processing.doaOutput[source] = std::asin(x) * -kDegreesPerRadian;
  }
}
