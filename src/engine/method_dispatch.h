// Which estimation branches a method code runs, and running them on an active block. The
// branches are chosen by bit tests on the code, so a stored value outside the offered seven
// runs whichever branches its bits select, in the fixed order below.
#pragma once

#include <cstdint>

#include "config/effect_state.h"

// Codes 1, 2, 4 and 64: the outer pair's generalized cross-correlation.
inline bool SelectsCrossCorrelation(int32_t code) { return (code & 0xFF & 0x47) != 0; }
// Code 16 only: the time delays of every pair.
inline bool SelectsTimeDelays(int32_t code) { return code == AlgorithmTimeDelay; }
// Codes 8 and 32: the spatial correlation matrices of every candidate lag.
inline bool SelectsMatrixScores(int32_t code) { return (code & 0xFF & 0x28) != 0; }

// True when microphone mic is read on an active block with the current settings: microphone 0
// always (the activity detector), the outer pair for the cross-correlation branch or the
// cepstral pre-filter, every microphone for the time-delay and matrix branches.
bool ReadsMicrophone(const EffectState& e, int32_t mic);

// Runs the selected branches in order (cross-correlation, time delays, matrix scores); a later
// branch overwrites what an earlier one wrote to doaOutput. With no branch selected doaOutput
// keeps the previous block's frame.
void RunSelectedMethods(EffectState& e);
