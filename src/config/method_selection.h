// Which estimation branches a method code runs. The branches are chosen by bit tests on the
// code, so a stored value outside the offered seven runs whichever branches its bits select.
#pragma once

#include <cstdint>

#include "config/settings.h"

// Codes 1, 2, 4 and 64: the outer pair's generalized cross-correlation.
inline bool SelectsCrossCorrelation(int32_t code) { return (code & 0xFF & 0x47) != 0; }
// Code 16 only: the time delays of every pair.
inline bool SelectsTimeDelays(int32_t code) { return code == AlgorithmTimeDelay; }
// Codes 8 and 32: the spatial correlation matrices of every candidate lag.
inline bool SelectsMatrixScores(int32_t code) { return (code & 0xFF & 0x28) != 0; }
