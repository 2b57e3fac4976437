// Building and releasing everything an effect object owns beyond its base part.
#pragma once

#include "config/effect_state.h"
#include "abi/qv_interface.h"

// Sets every setting, derived value and processing default, asking the host (through the
// object's base part) code 11 (0, 1), code 11 (1, 1) and code 17 (1, 0), in that order and
// nothing else, then builds the working storage. Announces nothing. Expects e zero-filled.
// Returns false when some storage could not be obtained; ReleaseEffectState then gives back
// whatever was built.
bool ConstructEffectState(EffectState& e, QVEffect* host);

// Releases the working storage in the destruction order. Safe to call twice.
void ReleaseEffectState(EffectState& e);
