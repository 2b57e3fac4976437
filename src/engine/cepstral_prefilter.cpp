#include "engine/cepstral_prefilter.h"

#include <cmath>

#include "dsp/elementary.h"
#include "dsp/fft.h"
#include "dsp/vector_ops.h"

namespace {

bool AllFinite(const double* x, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    if (!std::isfinite(x[i])) return false;
  }
  return true;
}

void Copy(const double* src, double* dst, int32_t n) {
  for (int32_t i = 0; i < n; ++i) dst[i] = src[i];
}

// logs := the packed spectrum whose bins are the logarithms of the magnitudes of spectrum's
// (imaginary parts 0). False when a bin is zero, whose logarithm does not exist.
bool LogMagnitudes(const double* spectrum, double* logs, int32_t n) {
  const double first = std::fabs(spectrum[0]);
  const double last = std::fabs(spectrum[n - 1]);
  if (first == 0.0 || last == 0.0) return false;
  logs[0] = dsp::Log(first);
  for (int32_t k = 1; k < n / 2; ++k) {
    const double re = spectrum[2 * k - 1];
    const double im = spectrum[2 * k];
    const double m = std::sqrt(re * re + im * im);
    if (m == 0.0) return false;
    logs[2 * k - 1] = dsp::Log(m);
    logs[2 * k] = 0.0;
  }
  logs[n - 1] = dsp::Log(last);
  return true;
}

// spectrum's bin k times exp(-gains' bin k), gains holding a real spectrum in the packed form.
void ScaleByExpOfMinus(const double* gains, double* spectrum, int32_t n) {
  spectrum[0] *= dsp::Exp(-gains[0]);
  for (int32_t k = 1; k < n / 2; ++k) {
    const double g = dsp::Exp(-gains[2 * k - 1]);
    spectrum[2 * k - 1] *= g;
    spectrum[2 * k] *= g;
  }
  spectrum[n - 1] *= dsp::Exp(-gains[n - 1]);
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
  double* spectrum = reinterpret_cast<double*>(w.spectrum);  // its first n of 2 n doubles

  // The spectrum of the exponentially weighted block, whose weighting pulls the zeros inside
  // the unit circle, its sign normalised so that DC is not negative.
  dsp::VecMultiply(w.window, x, spectrum, n);
  dsp::RealFftForwardInPlace(spectrum, w.realSetup, w.realWork);
  if (spectrum[0] < 0.0) dsp::VecScaleInPlace(-1.0, spectrum, n);

  // A zero bin has no logarithm; such a block passes unfiltered and leaves the average as it is.
  if (!LogMagnitudes(spectrum, work, n)) return;
  dsp::RealFftInverseInPlace(work, w.realSetup, w.realWork);
  // Circular mirror e[t] = r[t] + r[(n - t) mod n]: twice r, and even to the last bit, so that
  // its spectrum is real and subtracting it changes log magnitudes only.
  cepstrum[0] = work[0];
  dsp::VecReverse(work + 1, cepstrum + 1, n - 1);
  dsp::VecAddInPlace(cepstrum, work, n);

  // New running average into work, kept in cepstrum until the result is known to be finite.
  dsp::VecScaleInPlace(factor, work, n);
  Copy(average, cepstrum, n);
  dsp::VecScaleInPlace(1.0 - factor, cepstrum, n);
  dsp::VecAddInPlace(cepstrum, work, n);
  Copy(work, cepstrum, n);

  // Each bin divided by exp of the average's spectrum, then back to the block.
  dsp::RealFftForwardInPlace(work, w.realSetup, w.realWork);
  ScaleByExpOfMinus(work, spectrum, n);
  dsp::RealFftInverseInPlace(spectrum, w.realSetup, w.realWork);
  dsp::VecMultiply(w.windowInverse, spectrum, work, n);

  if (!AllFinite(work, n) || !AllFinite(cepstrum, n)) return;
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
