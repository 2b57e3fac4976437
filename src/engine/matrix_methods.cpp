#include "engine/matrix_methods.h"

#include <cstring>

#include "dsp/fft.h"
#include "engine/coefficient_score.h"
#include "engine/entropy_score.h"
#include "engine/lag_kernel.h"
#include "engine/peak_search.h"
#include "engine/spatial_correlation.h"
#include "engine/spectral_whitening.h"

namespace {

// Replaces a block of n samples by its spectrally flat version, through spectrum.
void WhitenBlock(double* block, double* spectrum, int32_t n, const dsp::RealFftSetup* setup,
                 uint8_t* work) {
  dsp::RealFftForward(block, spectrum, setup, work);
  WhitenPackedSpectrum(spectrum, n);
  dsp::RealFftInverse(spectrum, block, setup, work);
}

// Moves the last historyLength samples of a channel buffer to its front; memmove copies front
// to back correctly where the ranges overlap.
void ShiftHistory(double* buffer, int32_t blockLength, int32_t historyLength) {
  std::memmove(buffer, buffer + blockLength, sizeof(double) * historyLength);
}

}  // namespace

void EstimateByMatrixScores(EffectState& e) {
  const Settings& s = e.settings;
  WorkingStorage& w = e.storage;
  const int32_t mics = s.numMics;
  const int32_t lags = s.lagCount;

  // Without pre-whitening the round trip through the transforms would return each block
  // unchanged, so it is skipped.
  if (s.preWhitening != 0) {
    for (int32_t m = 0; m < mics; ++m)
      WhitenBlock(w.channelBuffer[m] + s.historyLength, w.channelSpectrum[m], s.blockLength,
                  w.realFftSetup, w.realFftWork);
  }

  double* score = w.correlationWindow;  // lagScore
  for (int32_t l = 0; l < lags; ++l) score[l] = 0.0;
  const double scale = static_cast<double>(s.updateInterval) / static_cast<double>(s.blockLength);

  const bool coefficientStep = s.algorithm == AlgorithmCorrelationCoefficient;
  const bool entropyStep = s.algorithm == AlgorithmMinimumEntropy;
  const EntropyModel model{s.entropyOrder, LogEntropyConstant(s.entropyConstant, mics),
                           s.smoothing};

  int32_t& counter = e.processing.updateCounter;
  const bool sideBySide = LagLanes(mics) > 0 && (coefficientStep || entropyStep);
  const LagKernel& kernel = WidestLagKernel();
  for (int32_t n = s.maxTotalLag; n < s.maxTotalLag + s.blockLength; ++n) {
    if (counter == 0 && sideBySide) {
      // correlationMatrix[l] holds the aligned samples (and the entropy step's row sums).
      for (int32_t l = 0; l < lags; ++l) {
        const int32_t tau = l - s.maxLag;
        double* aligned = w.correlationMatrix[l];
        for (int32_t a = 0; a < mics; ++a) aligned[a] = w.channelBuffer[a][n + a * tau];
      }
      if (coefficientStep) {
        UpdateAndAddNormalisedDeterminants(w.smoothedMatrix, w.correlationMatrix, lags, mics,
                                           s.smoothing, scale, score, kernel);
      } else {
        UpdateAndAddEntropyScores(w.smoothedMatrix, w.correlationMatrix, lags, mics, model,
                                  w.logQuadraticState, w.logBesselState, scale, score, kernel);
      }
    } else if (counter == 0) {
      for (int32_t l = 0; l < lags; ++l) {
        const int32_t tau = l - s.maxLag;
        // The update leaves its copy of the matrix in coefficientMatrix, which the score step
        // then factors in place; correlationMatrix serves as scratch for the aligned samples
        // (and the row sums of the entropy step).
        double* aligned = w.correlationMatrix[l];
        for (int32_t a = 0; a < mics; ++a) aligned[a] = w.channelBuffer[a][n + a * tau];
        UpdateCorrelationMatrix(aligned, mics, s.smoothing, w.coefficientMatrix[l],
                                w.smoothedMatrix[l]);
      }
      if (coefficientStep) {
        AddNormalisedDeterminants(w.smoothedMatrix, w.coefficientMatrix, lags, mics, scale, score);
      } else if (entropyStep) {
        AddEntropyScores(w.coefficientMatrix, w.correlationMatrix, lags, mics, model,
                         w.logQuadraticState, w.logBesselState, scale, score);
      }
    }
    if (++counter >= s.updateInterval) counter = 0;
  }

  for (int32_t m = 0; m < mics; ++m)
    ShiftHistory(w.channelBuffer[m], s.blockLength, s.historyLength);
  SearchMinima(score, lags, s.numSources, AdjacentPairSpanSamples(s),
               PeakScratch{w.peakIndexScratch, w.peakValueScratch}, e.processing.doaOutput);
}
