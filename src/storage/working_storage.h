// The working storage of one effect object: every buffer, matrix and transform set-up that
// processing needs, built in advance from the settings so that Process never allocates.
// A reference is null while its storage is absent.
#pragma once

#include <cstdint>

#include "dsp/complex.h"

namespace dsp {
struct RealFftSetup;
struct ComplexFftSetup;
}  // namespace dsp

// The counts the storage is sized by, taken from the settings and derived geometry.
struct StorageShape {
  int32_t numMics;        // M
  int32_t blockLength;    // N
  int32_t historyLength;  // H = 2 * maxTotalLag + 1
  int32_t lagCount;       // K = 2 * maxLag + 1
  int32_t pairCount;      // P = M * (M - 1) / 2
  double micDistance;     // metres, for the pair baselines
};

struct WorkingStorage {
  // Microphone group: M arrays of N values each.
  double** channelSpectrum;
  double** cepstrumAverage;

  // History group.
  double** channelBuffer;      // M arrays of H + N values: H past samples, then the block
  double** correlationMatrix;  // K matrices of M x M values, row-major
  double** smoothedMatrix;
  double** coefficientMatrix;
  double* logBesselState;     // K values
  double* logQuadraticState;  // K values

  // Pair group, pairs in pair order.
  double* pairScratch;         // P values
  double* pairBaselines;       // P values, (i - j) * micDistance
  double** pairDelays;         // P arrays of 4 values
  double baselineNormInverse;  // 1 / sum of squared baselines, 0 when that sum is 0

  // Block group.
  double* blockScratch;           // N values
  double* expWindow;              // N values, 0.9985^n
  double* expWindowInverse;       // N values
  dsp::Complex* complexScratchA;  // N complex values
  dsp::Complex* complexScratchB;
  double* cepstrumScratch;  // N values
  dsp::RealFftSetup* realFftSetup;
  uint8_t* realFftWork;
  dsp::ComplexFftSetup* complexFftSetup;
  uint8_t* complexFftWork;
  double* crossSpectrum;  // N values, packed
  double* autoSpectrumA;  // N values, bins 0..N/2 used
  double* autoSpectrumB;
  double* noisePowerSpectra[2];   // N/2 + 1 values each, one per outer microphone
  double* activePowerSpectra[2];  // N/2 + 1 values each

  // Lag group: H entries each.
  int32_t* peakIndexScratch;
  double* peakValueScratch;
  double* correlationWindow;

  // The number of arrays behind each array of references, recorded when it was obtained, so
  // that a release gives back exactly the arrays that were built.
  int32_t channelSpectrumCount;
  int32_t cepstrumAverageCount;
  int32_t channelBufferCount;
  int32_t correlationMatrixCount;
  int32_t smoothedMatrixCount;
  int32_t coefficientMatrixCount;
  int32_t pairDelaysCount;
};
