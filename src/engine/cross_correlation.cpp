#include "engine/cross_correlation.h"

#include <cmath>

#include "dsp/fft.h"
#include "engine/peak_search.h"

namespace {

const double* CurrentBlock(const EffectState& e, int32_t mic) {
  return e.storage.channelBuffer[mic] + e.settings.historyLength;
}

// Recursive power average: the new power weighted by 1 - s, the old value by s.
void AveragePower(double* average, const double* x, int32_t n, double s) {
  const int32_t half = n / 2;
  average[0] = (1.0 - s) * (x[0] * x[0]) + s * average[0];
  for (int32_t k = 1; k < half; ++k) {
    const double power = x[2 * k - 1] * x[2 * k - 1] + x[2 * k] * x[2 * k];
    average[k] = (1.0 - s) * power + s * average[k];
  }
  if (half > 0) average[half] = (1.0 - s) * (x[n - 1] * x[n - 1]) + s * average[half];
}

// A divisor of 0 leaves the value as it is; dividing by 1 instead does exactly that without a
// branch, so the bin loops below compile to vector code.
double DivisorOrOne(double d) { return d != 0.0 ? d : 1.0; }

// Divides both parts of every complex bin k = 1 .. n/2 - 1 of a packed spectrum by
// divisor(k), unless that is 0. The bins go in short runs, the run's divisors first and then
// its divisions, which lets two square roots share an instruction.
template <typename Divisor>
void DivideComplexBins(double* g, int32_t n, Divisor divisor) {
  constexpr int32_t kRun = 8;
  double d[kRun];
  const int32_t half = n / 2;
  for (int32_t first = 1; first < half; first += kRun) {
    const int32_t count = half - first < kRun ? half - first : kRun;
    for (int32_t j = 0; j < count; ++j) d[j] = DivisorOrOne(divisor(first + j));
    double* run = g + 2 * first - 1;
    for (int32_t j = 0; j < count; ++j) {
      run[2 * j] /= d[j];
      run[2 * j + 1] /= d[j];
    }
  }
}

void WeightByCoherence(EffectState& e) {
  WorkingStorage& w = e.storage;
  const int32_t n = e.settings.blockLength;
  const int32_t half = n / 2;
  const double s = e.settings.smoothing;
  const double* xa = w.channelSpectrum[e.settings.outerPair[0]];
  const double* xb = w.channelSpectrum[e.settings.outerPair[1]];
  const double* autoA = w.autoSpectrumA;
  const double* autoB = w.autoSpectrumB;
  double* g = w.blockScratch;
  AveragePower(w.autoSpectrumA, xa, n, s);
  AveragePower(w.autoSpectrumB, xb, n, s);
  g[0] /= DivisorOrOne(std::sqrt(autoA[0] * autoB[0]));
  DivideComplexBins(g, n, [autoA, autoB](int32_t k) { return std::sqrt(autoA[k] * autoB[k]); });
  if (half > 0) g[n - 1] /= DivisorOrOne(std::sqrt(autoA[half] * autoB[half]));
}

// Every bin to unit magnitude; DC and Nyquist are set to 1 whatever their sign.
void WeightByPhase(EffectState& e) {
  double* g = e.storage.blockScratch;
  const int32_t n = e.settings.blockLength;
  g[0] = 1.0;
  DivideComplexBins(g, n, [g](int32_t k) {
    return std::sqrt(g[2 * k - 1] * g[2 * k - 1] + g[2 * k] * g[2 * k]);
  });
  g[n - 1] = 1.0;
}

// Signal power over the product of the two noise powers; bins without a noise estimate stay.
void WeightByEckart(EffectState& e) {
  WorkingStorage& w = e.storage;
  const int32_t n = e.settings.blockLength;
  const int32_t half = n / 2;
  double* signal = w.activePowerSpectra[0];
  const double* noiseA = w.noisePowerSpectra[0];
  const double* noiseB = w.noisePowerSpectra[1];
  double* g = w.blockScratch;
  AveragePower(signal, w.channelSpectrum[e.settings.outerPair[0]], n, e.settings.smoothing);
  // Multiplying by 1 where there is no estimate leaves the bin exactly as it is.
  auto factor = [&](int32_t k) {
    const double d = noiseA[k] * noiseB[k];
    return d != 0.0 ? signal[k] / d : 1.0;
  };
  g[0] *= factor(0);
  for (int32_t k = 1; k < half; ++k) {
    const double f = factor(k);
    g[2 * k - 1] *= f;
    g[2 * k] *= f;
  }
  if (half > 0) g[n - 1] *= factor(half);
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
  double* g = w.blockScratch;
  double* average = w.crossSpectrum;
  // One pass with the rounding of scaling both arrays and adding them: a factor of 0 gives 0
  // (not 0 times the value), a factor of 1 the value itself.
  const double newWeight = s;
  const double oldWeight = 1.0 - s;
  for (int32_t i = 0; i < n; ++i) {
    const double fresh = newWeight == 0.0 ? 0.0 : newWeight * g[i];
    const double old = oldWeight == 0.0 ? 0.0 : oldWeight * average[i];
    const double value = old + fresh;
    g[i] = value;
    average[i] = value;
  }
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
    dsp::RealFftForward(CurrentBlock(e, mic), w.channelSpectrum[mic], w.realFftSetup,
                        w.realFftWork);
    AveragePower(w.noisePowerSpectra[k], w.channelSpectrum[mic], n, e.settings.smoothing);
  }
}
