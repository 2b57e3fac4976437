// Running the estimation branches a method code selects (config/method_selection.h) on an
// active block, in the fixed order below.
#pragma once

#include <cstdint>

#include "config/effect_state.h"
#include "config/method_selection.h"

// True when microphone mic is read on an active block with the current settings: microphone 0
// always (the activity detector), the outer pair for the cross-correlation branch or the
// cepstral pre-filter, every microphone for the time-delay and matrix branches.
bool ReadsMicrophone(const EffectState& e, int32_t mic);

// Runs the selected branches in order (cross-correlation, time delays, matrix scores); a later
// branch overwrites what an earlier one wrote to doaOutput. With no branch selected doaOutput
// keeps the previous block's frame.
void RunSelectedMethods(EffectState& e);
