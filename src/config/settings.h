// The user's settings, the host's values and the geometry derived from them.
#pragma once

#include <cstdint>

inline constexpr double kSpeedOfSound = 343.7;  // metres per second
inline constexpr double kDegreesPerRadian = 57.29577951308232;
inline constexpr double kEmptySlotValue = 999.0;  // a direction slot without a source
inline constexpr int32_t kDirectionSlots = 4;     // width of one output frame

// Method codes of "Tracking Algorithm".
enum AlgorithmCode : int32_t {
  AlgorithmCrossCorrelation = 1,
  AlgorithmCoherence = 2,
  AlgorithmPhaseTransform = 4,
  AlgorithmCorrelationCoefficient = 8,
  AlgorithmTimeDelay = 16,
  AlgorithmMinimumEntropy = 32,
  AlgorithmEckart = 64,
};
inline constexpr int32_t kAlgorithmCount = 7;
// The codes in ascending order, as Settings::algorithmCodes holds them.
inline constexpr int32_t kAlgorithmCodes[kAlgorithmCount] = {AlgorithmCrossCorrelation,
                                                             AlgorithmCoherence,
                                                             AlgorithmPhaseTransform,
                                                             AlgorithmCorrelationCoefficient,
                                                             AlgorithmTimeDelay,
                                                             AlgorithmMinimumEntropy,
                                                             AlgorithmEckart};

struct Settings {
  // From the host.
  int32_t hostBufferLength;  // samples per channel in one host buffer
  int32_t sampleRate;        // Hz

  // The user's settings; their limits and start values are in the property table
  // (config/property_table.h).
  int32_t numMics;            // "Num Mic"
  double micDistance;         // "Mic Distance [m]"
  uint8_t ioStructure;        // "I/O structure": 0 parallel, 1 serial
  uint8_t cepstralPrefilter;  // "Cepstral Pre Filtering"
  uint8_t frameSizeWarning;   // host buffer not a power of two, or shorter than the block
  int32_t algorithm;          // "Tracking Algorithm", a method code (any integer is stored)
  int32_t numSources;         // "Num. Sources"
  int32_t blockLength;        // "Signal Length", a power of two
  double smoothing;           // "Smoothing"
  int32_t algorithmCodes[kAlgorithmCount];  // kAlgorithmCodes: the option list points into it
  int32_t framesPerBuffer;                  // hostBufferLength / blockLength, truncated
  int32_t currentSource;                    // 1-based source on the "Source Direction" pin
  int32_t updateInterval;  // the matrix methods update on every updateInterval-th sample
  uint8_t preWhitening;    // "Input Pre Whitening"

  // Derived geometry.
  int32_t outerPair[2];    // microphones 0 and numMics - 1
  int32_t maxLag;          // ceil(sampleRate * micDistance / 343.7)
  int32_t maxTotalLag;     // maxLag * (numMics - 1)
  int32_t historyLength;   // 2 * maxTotalLag + 1
  int32_t lagCount;        // 2 * maxLag + 1
  int32_t pairCount;       // numMics * (numMics - 1) / 2
  int32_t entropyOrder;    // (2 - numMics) / 2, truncated toward zero
  double entropyConstant;  // (2 pi)^numMics * 0.25

  // Engine constants fixed at construction.
  double cepstralFactor;       // weight of the new block in the running cepstrum, 0.06
  double noiseReferenceLevel;  // 67108860 (32-bit host scale) or 1024
};
