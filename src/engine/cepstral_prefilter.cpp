#include "engine/cepstral_prefilter.h"

#include <cmath>

#include "dsp/elementary.h"
#include "dsp/fft.h"
#include "dsp/vector_ops.h"
#include "engine/value_checks.h"

namespace {

void Copy(const double* src, double* dst, int32_t n) {
  for (int32_t i = 0; i < n; ++i) dst[i] = src[i];
}

// logs := the packed spectrum whose bins are the logarithms of the magnitudes of spectrum's
// (imaginary parts 0), the magnitudes gathered into `bins` (n / 2 + 1 values) so that their
// logarithms run as vector code. False when a bin is zero, whose logarithm does not exist.
bool LogMagnitudes(const double* spectrum, double* logs, double* bins, int32_t n) {
  const int32_t half = n / 2;
  bins[0] = std::fabs(spectrum[0]);
  if (half > 1)
    dsp::ComplexMagnitude(reinterpret_cast<const dsp::Complex*>(spectrum + 1), bins + 1, half - 1);
  bins[half] = std::fabs(spectrum[n - 1]);
  if (AnyZero(bins, half + 1)) return false;
  dsp::LogArray(bins, bins, half + 1);
  logs[0] = bins[0];
  for (int32_t k = 1; k < half; ++k) {
    logs[2 * k - 1] = bins[k];
    logs[2 * k] = 0.0;
  }
  logs[n - 1] = bins[half];
  return true;
}

// spectrum's bin k times sign exp(-gains' bin k) (sign 1 or -1), gains holding a real spectrum in
// the packed form; the factors are formed in `bins` (n / 2 + 1 values). Negating the factor
// rounds as negating the bin would.
void ScaleByExpOfMinus(const double* gains, double sign, double* spectrum, double* bins,
                       int32_t n) {
  const int32_t half = n / 2;
  bins[0] = -gains[0];
  for (int32_t k = 1; k < half; ++k) bins[k] = -gains[2 * k - 1];
  bins[half] = -gains[n - 1];
  dsp::ExpArray(bins, bins, half + 1);
  for (int32_t k = 0; k <= half; ++k) bins[k] = sign * bins[k];
  spectrum[0] *= bins[0];
  for (int32_t k = 1; k < half; ++k) {
    spectrum[2 * k - 1] *= bins[k];
    spectrum[2 * k] *= bins[k];
  }
  spectrum[n - 1] *= bins[half];
}

// average' := factor e + (1 - factor) average with e[t] = r[(n - t) mod n] + r[t], the circular
// mirror of r: twice r, and even to the last bit, so that its spectrum is real and subtracting
// it changes log magnitudes only. Each term rounded as scaling the whole array would round it: a
// weight of 0 gives 0, not 0 times the value.
void MirrorIntoAverage(const double* r, const double* average, double* updated, int32_t n,
                       double factor) {
  const double keep = 1.0 - factor;
  auto weighted = [factor, keep](double mirrored, double previous) {
    const double fresh = factor == 0.0 ? 0.0 : factor * mirrored;
    const double old = keep == 0.0 ? 0.0 : keep * previous;
    return old + fresh;
  };
  updated[0] = weighted(r[0] + r[0], average[0]);
  for (int32_t t = 1; t < n; ++t) updated[t] = weighted(r[n - t] + r[t], average[t]);
}

}  // namespace

// The complex cepstrum c of the weighted block is the inverse transform of ln X = ln |X| + i
// arg X. Only its even part e[t] = c[t] + c[n - t] enters the average, and that is twice the
// inverse transform r of ln |X| alone. The block's log spectrum minus the (real) spectrum A of the
// new average, exponentiated, is X exp(-A): the phase passes through untouched. So neither the
// phase nor a complex transform is computed; the result is the same to rounding.
void FilterBlockCepstrally(double* x, double* average, int32_t n, double factor,
                           const CepstralWork& w) {
  double* work = w.scratch;
  double* cepstrum = w.cepstrum;
  // The first n of its 2 n doubles hold the spectrum, the others the bins' magnitudes and gains.
  double* spectrum = reinterpret_cast<double*>(w.spectrum);
  double* bins = spectrum + n;

  // The spectrum of the exponentially weighted block, whose weighting pulls the zeros inside
  // the unit circle, its sign to be normalised so that DC is not negative (sign, applied with
  // the gains: a whole pass fewer).
  dsp::VecMultiply(w.window, x, spectrum, n);
  dsp::RealFftForwardInPlace(spectrum, w.realSetup, w.realWork);
  const double sign = spectrum[0] < 0.0 ? -1.0 : 1.0;

  // A zero bin has no logarithm; such a block passes unfiltered and leaves the average as it is.
  if (!LogMagnitudes(spectrum, work, bins, n)) return;
  dsp::RealFftInverseInPlace(work, w.realSetup, w.realWork);
  // The new running average, kept in cepstrum until the result is known to be finite.
  MirrorIntoAverage(work, average, cepstrum, n, factor);

  // Each bin divided by exp of the average's spectrum, then back to the block.
  dsp::RealFftForward(cepstrum, work, w.realSetup, w.realWork);
  ScaleByExpOfMinus(work, sign, spectrum, bins, n);
  dsp::RealFftInverseInPlace(spectrum, w.realSetup, w.realWork);
  dsp::VecMultiply(w.windowInverse, spectrum, work, n);

  if (AnyNonFinite(work, n) || AnyNonFinite(cepstrum, n)) return;
  Copy(work, x, n);
  Copy(cepstrum, average, n);
}

void FilterOuterChannel(EffectState& e, int32_t k) {
  const Settings& s = e.settings;
  WorkingStorage& w = e.storage;
  const CepstralWork work{w.expWindow,       w.expWindowInverse, w.blockScratch, w.cepstrumScratch,
                          w.complexScratchB, w.realFftSetup,      w.realFftWork};
  FilterBlockCepstrally(w.channelBuffer[s.outerPair[k]] + s.historyLength, w.cepstrumAverage[k],
                        s.blockLength, s.cepstralFactor, work);
}

void PrefilterOuterChannels(EffectState& e) {
  FilterOuterChannel(e, 0);
  FilterOuterChannel(e, 1);
}
