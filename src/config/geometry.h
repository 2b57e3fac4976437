// The geometry and counts that follow from the settings.
#pragma once

#include <cstdint>

#include "config/settings.h"

// Recomputes outerPair, maxLag, maxTotalLag, historyLength, lagCount, pairCount, entropyOrder
// and entropyConstant from numMics, micDistance and sampleRate. A lag that could not be held
// in the storage anyway is capped, so the counts always fit 32 bits.
void RecomputeGeometry(Settings& s);

// maxLag = ceil(sampleRate * micDistance / 343.7); 0 for a negative or undefined product.
int32_t MaxLagFor(int32_t sampleRate, double micDistance, int32_t numMics);

// (2 pi)^numMics * 0.25, the power by repeated squaring over the bits of numMics.
double EntropyConstantFor(int32_t numMics);

// 1 when the host buffer length is not a positive power of two or is shorter than the block.
uint8_t FrameSizeTest(int32_t hostBufferLength, int32_t blockLength);

// Whole blocks per host buffer; 0 when either length is not positive.
int32_t FramesPerBuffer(int32_t hostBufferLength, int32_t blockLength);
