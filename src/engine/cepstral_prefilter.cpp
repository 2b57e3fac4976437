#include "engine/cepstral_prefilter.h"

#include <cfloat>
#include <cmath>

#include "dsp/elementary.h"
#include "dsp/fft.h"
#include "dsp/vector_ops.h"

namespace {

constexpr double kLogOfZero = -DBL_MAX;  // -1.7976931348623157e308
constexpr double kPi = 3.141592653589793;

// Log of a real bin (DC or Nyquist): its magnitude, phase 0 or pi by sign.
dsp::Complex LogOfRealBin(double value) {
  if (value == 0.0) return {kLogOfZero, 0.0};
  return {dsp::Log(std::fabs(value)), value > 0.0 ? 0.0 : kPi};
}

bool AllFinite(const double* x, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    if (!std::isfinite(x[i])) return false;
  }
  return true;
}

void Copy(const double* src, double* dst, int32_t n) {
  for (int32_t i = 0; i < n; ++i) dst[i] = src[i];
}

}  // namespace

void PackedToLogSpectrum(double* x, dsp::Complex* v, int32_t n) {
  if (x[0] < 0.0) dsp::VecScaleInPlace(-1.0, x, n);
  v[0] = LogOfRealBin(x[0]);
  for (int32_t k = 1; k < n / 2; ++k) {
    x[2 * k] = -x[2 * k];
    const double re = x[2 * k - 1];
    const double im = x[2 * k];
    const double m = std::sqrt(re * re + im * im);
    if (m == 0.0) {
      v[k] = {kLogOfZero, 0.0};
      v[n - k] = {kLogOfZero, 0.0};
      continue;
    }
    const double logMagnitude = dsp::Log(m);
    const double phase = dsp::Atan2(im, re);
    v[k] = {logMagnitude, phase};
    v[n - k] = {logMagnitude, -phase};
  }
  v[n / 2] = LogOfRealBin(x[n - 1]);
}

void LogToPackedSpectrum(const dsp::Complex* v, double* y, int32_t n) {
  y[0] = dsp::Exp(v[0].re) * dsp::Cos(v[0].im);
  for (int32_t k = 1; k < n / 2; ++k) {
    const double magnitude = dsp::Exp(v[k].re);
    y[2 * k - 1] = magnitude * dsp::Cos(v[k].im);
    y[2 * k] = -magnitude * dsp::Sin(v[k].im);
  }
  y[n - 1] = dsp::Exp(v[n / 2].re) * dsp::Cos(v[n / 2].im);
}

void FilterBlockCepstrally(double* x, double* average, int32_t n, double factor,
                           const CepstralWork& w) {
  double* work = w.scratch;
  double* cepstrum = w.cepstrum;

  // Complex cepstrum of the exponentially weighted block; the weighting pulls the zeros of
  // its spectrum inside the unit circle.
  dsp::VecMultiply(w.window, x, work, n);
  dsp::RealFftForwardInPlace(work, w.realSetup, w.realWork);
  PackedToLogSpectrum(work, w.complexA, n);
  dsp::ComplexFftInverse(w.complexA, w.complexB, w.complexSetup, w.complexWork);
  dsp::ComplexRealPart(w.complexB, cepstrum, n);

  // Circular mirror e[t] = c[t] + c[(n - t) mod n]: even, so its spectrum is real and
  // subtracting it changes log magnitudes only, never the phase that carries the delay.
  work[0] = cepstrum[0];
  dsp::VecReverse(cepstrum + 1, work + 1, n - 1);
  dsp::VecAddInPlace(cepstrum, work, n);

  // New running average into work, kept in cepstrum until the result is known to be finite.
  dsp::VecScaleInPlace(factor, work, n);
  Copy(average, cepstrum, n);
  dsp::VecScaleInPlace(1.0 - factor, cepstrum, n);
  dsp::VecAddInPlace(cepstrum, work, n);
  Copy(work, cepstrum, n);

  // Subtract the average from the real part of the cepstrum and return to the block.
  dsp::ComplexFromParts(work, nullptr, w.complexA, n);
  dsp::ComplexSubInPlace(w.complexA, w.complexB, n);
  dsp::ComplexFftForward(w.complexB, w.complexA, w.complexSetup, w.complexWork);
  LogToPackedSpectrum(w.complexA, work, n);
  dsp::RealFftInverseInPlace(work, w.realSetup, w.realWork);
  dsp::VecMultiply(w.windowInverse, work, work, n);

  // A zero-magnitude bin can overflow the transforms; such a block passes unfiltered so that
  // neither the estimator nor the running average is poisoned.
  if (!AllFinite(work, n) || !AllFinite(cepstrum, n)) return;
  Copy(work, x, n);
  Copy(cepstrum, average, n);
}

void FilterOuterChannel(EffectState& e, int32_t k) {
  const Settings& s = e.settings;
  WorkingStorage& w = e.storage;
  const CepstralWork work{w.expWindow,       w.expWindowInverse, w.blockScratch, w.cepstrumScratch,
                          w.complexScratchA, w.complexScratchB,  w.realFftSetup, w.realFftWork,
                          w.complexFftSetup, w.complexFftWork};
  FilterBlockCepstrally(w.channelBuffer[s.outerPair[k]] + s.historyLength, w.cepstrumAverage[k],
                        s.blockLength, s.cepstralFactor, work);
}

void PrefilterOuterChannels(EffectState& e) {
  FilterOuterChannel(e, 0);
  FilterOuterChannel(e, 1);
}
