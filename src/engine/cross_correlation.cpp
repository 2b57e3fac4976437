#include "engine/cross_correlation.h"

#include <cmath>

#include "dsp/vector_ops.h"
#include "engine/lag_window.h"
#include "engine/peak_search.h"

namespace {

const double* CurrentBlock(const EffectState& e, int32_t mic) {
  return e.storage.channelBuffer[mic] + e.settings.historyLength;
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

}  // namespace

void CrossSpectrum(const double* xa, const double* xb, double* g, int32_t n) {
  dsp::SpectrumCrossProduct(xa, xb, g, n);
}

void AverageCrossSpectrum(double* g, double* average, int32_t n, double s) {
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

void AveragePower(double* average, const double* x, int32_t n, double s) {
  const int32_t half = n / 2;
  average[0] = (1.0 - s) * (x[0] * x[0]) + s * average[0];
  for (int32_t k = 1; k < half; ++k) {
    const double power = x[2 * k - 1] * x[2 * k - 1] + x[2 * k] * x[2 * k];
    average[k] = (1.0 - s) * power + s * average[k];
  }
  if (half > 0) average[half] = (1.0 - s) * (x[n - 1] * x[n - 1]) + s * average[half];
}

void WeightByCoherence(double* g, const double* autoA, const double* autoB, int32_t n) {
  const int32_t half = n / 2;
  g[0] /= DivisorOrOne(std::sqrt(autoA[0] * autoB[0]));
  DivideComplexBins(g, n, [autoA, autoB](int32_t k) { return std::sqrt(autoA[k] * autoB[k]); });
  if (half > 0) g[n - 1] /= DivisorOrOne(std::sqrt(autoA[half] * autoB[half]));
}

void WeightByPhase(double* g, int32_t n) {
  g[0] = 1.0;
  if (n / 2 > 1) dsp::ComplexUnitMagnitude(reinterpret_cast<dsp::Complex*>(g + 1), n / 2 - 1);
  g[n - 1] = 1.0;
}

void WeightByEckart(double* g, const double* signal, const double* noiseA, const double* noiseB,
                    int32_t n) {
  const int32_t half = n / 2;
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

void WeightCrossSpectrum(EffectState& e, int32_t code) {
  WorkingStorage& w = e.storage;
  const int32_t n = e.settings.blockLength;
  const double s = e.settings.smoothing;
  const double* xa = w.channelSpectrum[e.settings.outerPair[0]];
  const double* xb = w.channelSpectrum[e.settings.outerPair[1]];
  if (code == AlgorithmCoherence) {
    AveragePower(w.autoSpectrumA, xa, n, s);
    AveragePower(w.autoSpectrumB, xb, n, s);
    WeightByCoherence(w.blockScratch, w.autoSpectrumA, w.autoSpectrumB, n);
  } else if (code == AlgorithmPhaseTransform) {
    WeightByPhase(w.blockScratch, n);
  } else if (code == AlgorithmEckart) {
    AveragePower(w.activePowerSpectra[0], xa, n, s);
    WeightByEckart(w.blockScratch, w.activePowerSpectra[0], w.noisePowerSpectra[0],
                   w.noisePowerSpectra[1], n);
  }
}

void CrossSpectrumToLagWindow(double* g, int32_t n, int32_t half, double* window,
                              const dsp::RealFftSetup* setup, uint8_t* work) {
  dsp::RealFftInverseInPlace(g, setup, work);
  CorrelationToLagWindow(g, n, half, window);
}

void EstimateByCrossCorrelation(EffectState& e) {
  const Settings& s = e.settings;
  WorkingStorage& w = e.storage;
  const int32_t n = s.blockLength;
  const int32_t a = s.outerPair[0];
  const int32_t b = s.outerPair[1];
  double* xa = w.channelSpectrum[a];
  double* xb = w.channelSpectrum[b];
  dsp::RealFftForward(CurrentBlock(e, a), xa, w.realFftSetup, w.realFftWork);
  dsp::RealFftForward(CurrentBlock(e, b), xb, w.realFftSetup, w.realFftWork);
  CrossSpectrum(xa, xb, w.blockScratch, n);
  AverageCrossSpectrum(w.blockScratch, w.crossSpectrum, n, s.smoothing);
  WeightCrossSpectrum(e, s.algorithm);
  CrossSpectrumToLagWindow(w.blockScratch, n, s.maxTotalLag, w.correlationWindow, w.realFftSetup,
                           w.realFftWork);
  SearchPeaks(w.correlationWindow, s.historyLength, s.numSources, PeakOutput::Degrees,
              OuterPairSpanSamples(s), PeakScratch{w.peakIndexScratch, w.peakValueScratch},
              e.processing.doaOutput);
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
