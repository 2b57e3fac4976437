#include "engine/cross_correlation.h"

#include <cmath>

#include "dsp/fft.h"
#include "dsp/vector_ops.h"
#include "engine/peak_search.h"

namespace {

const double* CurrentBlock(const EffectState& e, int32_t mic) {
  return e.storage.channelBuffer[mic] + e.settings.historyLength;
}

// |X_k|^2 of bin k of a packed spectrum of n values.
double BinPower(const double* x, int32_t n, int32_t k) {
  if (k == 0) return x[0] * x[0];
  if (k == n / 2) return x[n - 1] * x[n - 1];
  return x[2 * k - 1] * x[2 * k - 1] + x[2 * k] * x[2 * k];
}

// Divides (or multiplies) bin k of a packed spectrum by a factor: both parts of a complex
// bin, the single real value of DC and Nyquist.
void DivideBin(double* x, int32_t n, int32_t k, double d) {
  if (k == 0) {
    x[0] /= d;
  } else if (k == n / 2) {
    x[n - 1] /= d;
  } else {
    x[2 * k - 1] /= d;
    x[2 * k] /= d;
  }
}

void MultiplyBin(double* x, int32_t n, int32_t k, double f) {
  if (k == 0) {
    x[0] *= f;
  } else if (k == n / 2) {
    x[n - 1] *= f;
  } else {
    x[2 * k - 1] *= f;
    x[2 * k] *= f;
  }
}

// Recursive power average: the new power weighted by 1 - s, the old value by s.
void AveragePower(double* average, const double* spectrum, int32_t n, double s) {
  for (int32_t k = 0; k <= n / 2; ++k) {
    average[k] = (1.0 - s) * BinPower(spectrum, n, k) + s * average[k];
  }
}

void WeightByCoherence(EffectState& e) {
  WorkingStorage& w = e.storage;
  const int32_t n = e.settings.blockLength;
  const double s = e.settings.smoothing;
  const double* xa = w.channelSpectrum[e.settings.outerPair[0]];
  const double* xb = w.channelSpectrum[e.settings.outerPair[1]];
  for (int32_t k = 0; k <= n / 2; ++k) {
    w.autoSpectrumA[k] = (1.0 - s) * BinPower(xa, n, k) + s * w.autoSpectrumA[k];
    w.autoSpectrumB[k] = (1.0 - s) * BinPower(xb, n, k) + s * w.autoSpectrumB[k];
    const double d = std::sqrt(w.autoSpectrumA[k] * w.autoSpectrumB[k]);
    if (d != 0.0) DivideBin(w.blockScratch, n, k, d);
  }
}

// Every bin to unit magnitude; DC and Nyquist are set to 1 whatever their sign.
void WeightByPhase(EffectState& e) {
  double* g = e.storage.blockScratch;
  const int32_t n = e.settings.blockLength;
  g[0] = 1.0;
  for (int32_t k = 1; k < n / 2; ++k) {
    const double m = std::sqrt(g[2 * k - 1] * g[2 * k - 1] + g[2 * k] * g[2 * k]);
    if (m != 0.0) {
      g[2 * k - 1] /= m;
      g[2 * k] /= m;
    }
  }
  g[n - 1] = 1.0;
}

// Signal power over the product of the two noise powers; bins without a noise estimate stay.
void WeightByEckart(EffectState& e) {
  WorkingStorage& w = e.storage;
  const int32_t n = e.settings.blockLength;
  double* signal = w.activePowerSpectra[0];
  AveragePower(signal, w.channelSpectrum[e.settings.outerPair[0]], n, e.settings.smoothing);
  for (int32_t k = 0; k <= n / 2; ++k) {
    const double d = w.noisePowerSpectra[0][k] * w.noisePowerSpectra[1][k];
    if (d != 0.0) MultiplyBin(w.blockScratch, n, k, signal[k] / d);
  }
}

}  // namespace

void BlocksToCrossSpectrum(EffectState& e) {
  WorkingStorage& w = e.storage;
  const int32_t n = e.settings.blockLength;
  const int32_t a = e.settings.outerPair[0];
  const int32_t b = e.settings.outerPair[1];
  dsp::RealFftForward(CurrentBlock(e, a), w.channelSpectrum[a], w.realFftSetup, w.realFftWork);
  dsp::RealFftForward(CurrentBlock(e, b), w.channelSpectrum[b], w.realFftSetup, w.realFftWork);
  const double* xa = w.channelSpectrum[a];
  const double* xb = w.channelSpectrum[b];
  double* g = w.blockScratch;
  g[0] = xa[0] * xb[0];
  for (int32_t k = 1; k < n / 2; ++k) {
    g[2 * k - 1] = xa[2 * k - 1] * xb[2 * k - 1] + xa[2 * k] * xb[2 * k];
    g[2 * k] = xa[2 * k] * xb[2 * k - 1] - xa[2 * k - 1] * xb[2 * k];
  }
  g[n - 1] = xa[n - 1] * xb[n - 1];
}

void AverageCrossSpectrum(EffectState& e) {
  WorkingStorage& w = e.storage;
  const int32_t n = e.settings.blockLength;
  const double s = e.settings.smoothing;
  dsp::VecScaleInPlace(s, w.blockScratch, n);
  dsp::VecScaleInPlace(1.0 - s, w.crossSpectrum, n);
  dsp::VecAddInPlace(w.crossSpectrum, w.blockScratch, n);
  for (int32_t i = 0; i < n; ++i) w.crossSpectrum[i] = w.blockScratch[i];
}

void WeightCrossSpectrum(EffectState& e, int32_t code) {
  if (code == AlgorithmCoherence) {
    WeightByCoherence(e);
  } else if (code == AlgorithmPhaseTransform) {
    WeightByPhase(e);
  } else if (code == AlgorithmEckart) {
    WeightByEckart(e);
  }
}

void CrossSpectrumToLagWindow(EffectState& e) {
  WorkingStorage& w = e.storage;
  const int32_t n = e.settings.blockLength;
  const int32_t lag = e.settings.maxTotalLag;
  const int32_t h = e.settings.historyLength;
  double* r = w.blockScratch;
  double* window = w.correlationWindow;
  dsp::RealFftInverseInPlace(r, w.realFftSetup, w.realFftWork);
  if (h < n) {
    for (int32_t t = 0; t <= lag; ++t) window[lag + t] = r[t];
    for (int32_t t = 1; t <= lag; ++t) window[lag - t] = r[n - t];
    return;
  }
  // The circular correlation holds lags -N/2 .. N/2 - 1 only; the rest of the window is 0.
  for (int32_t i = 0; i < h; ++i) window[i] = 0.0;
  for (int32_t t = 0; t < n / 2; ++t) window[lag + t] = r[t];
  for (int32_t t = 1; t <= n / 2; ++t) window[lag - t] = r[n - t];
}

void EstimateByCrossCorrelation(EffectState& e) {
  BlocksToCrossSpectrum(e);
  AverageCrossSpectrum(e);
  WeightCrossSpectrum(e, e.settings.algorithm);
  CrossSpectrumToLagWindow(e);
  SearchPeaks(e, e.storage.correlationWindow, e.settings.historyLength, e.processing.doaOutput,
              kAngleMode);
}

void LearnEckartNoise(EffectState& e) {
  WorkingStorage& w = e.storage;
  const int32_t n = e.settings.blockLength;
  for (int32_t k = 0; k < 2; ++k) {
    const int32_t mic = e.settings.outerPair[k];
    dsp::RealFftForward(CurrentBlock(e, mic), w.channelSpectrum[mic], w.realFftSetup, w.realFftWork);
    AveragePower(w.noisePowerSpectra[k], w.channelSpectrum[mic], n, e.settings.smoothing);
  }
}
