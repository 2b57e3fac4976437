/*
 * Turns delays between microphone pairs into one direction per source. Each pair's cross-spectrum
 * becomes a window of lags, whose strongest peaks go to pairDelays; afterwards the delays of all
 * pairs are fitted to one sine per source. The channel spectra are reused across pairs, while
 * blockScratch and correlationWindow are overwritten by the next pair.
 */
#include "engine/time_delay_method.h"

#include "dsp/vector_ops.h"
#include "engine/lag_window.h"
#include "engine/peak_search.h"
#include "engine/sine_to_degrees.h"
#include "storage/pair_order.h"

void PairLagWindow(const double* xi, const double* xj, double* r, int32_t n, int32_t half,
                   double* window, const dsp::RealFftSetup* setup, uint8_t* work) {
  dsp::RealFftInverseOfCrossSpectrum(xi, xj, r, setup, work);
  CorrelationToLagWindow(r, n, half, window);
}

// Returns -kSpeedOfSound * normInverse times the sum of baseline * delay, and destroys tau on the
// way.
double FitSineToDelays(double* tau, const double* baselines, double normInverse, int32_t pairs) {
  dsp::VecScaleInPlace(-kSpeedOfSound * normInverse, tau, pairs);
  dsp::VecMultiplyInPlace(baselines, tau, pairs);
  double sine = 0.0;
  dsp::VecSum(tau, pairs, &sine);
  return sine;
}

void EstimateByTimeDelays(EffectState& e) {
  const Settings& s = e.settings;
  WorkingStorage& w = e.storage;
  const int32_t n = s.blockLength;
  const PeakScratch scratch{w.peakIndexScratch, w.peakValueScratch};

  // Pair correlations in pair order, each microphone transformed once before its first pair.
  ForEachPairInOrder(
      s.numMics,
      [&](int32_t i) {
        dsp::RealFftForward(w.channelBuffer[i] + s.historyLength, w.channelSpectrum[i],
                            w.realFftSetup, w.realFftWork);
      },
      [&](int32_t p, int32_t i, int32_t j) {
        // The lag range grows with the pair's distance: microphones 0 and 3 with maxLag 10 give
        // half 30, a window of 61 entries.
        const int32_t half = (j - i) * s.maxLag;
        PairLagWindow(w.channelSpectrum[i], w.channelSpectrum[j], w.blockScratch, n, half,
                      w.correlationWindow, w.realFftSetup, w.realFftWork);
        SearchPeaks(w.correlationWindow, 2 * half + 1, s.numSources, PeakOutput::DelaySeconds,
                    static_cast<double>(s.sampleRate), scratch, w.pairDelays[p]);
      });

  // The s-th strongest peak of every pair is attributed to source s.
  const int32_t pairs = s.pairCount;
  for (int32_t source = 0; source < s.numSources; ++source) {
    // Copied because pairDelays is ordered by pair and the fit overwrites its input.
    for (int32_t q = 0; q < pairs; ++q) w.pairScratch[q] = w.pairDelays[q][source];
    const double sine =
        FitSineToDelays(w.pairScratch, w.pairBaselines, w.baselineNormInverse, pairs);
    e.processing.doaOutput[source] = -SineToDegrees(sine);
  }
}
