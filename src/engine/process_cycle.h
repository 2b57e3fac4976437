// The body of the effect object's Process and Reset: one host buffer in, the microphone
// copies, one direction frame per block and the chosen source's direction out.
#pragma once

#include <cstdint>

#include "config/effect_state.h"
#include "abi/qv_interface.h"

// inputs and outputs: the host's pin lists in pin order (parallel: one input per microphone,
// outputs the copies, the DOA pin, the "Source Direction" pin; serial: one input with all
// microphones, outputs the copy, the DOA pin, the "Source Direction" pin). An output pin
// without a buffer is skipped. Returns 1. Allocates nothing; does nothing while the frame-size
// warning is raised or the storage is incomplete.
int32_t Process(EffectState& e, QVPin** inputs, QVPin** outputs);

// Puts the processing state back to its starting values: channel histories, running cepstra,
// averaged spectra, matrix states, the activity detector and the direction post-filter.
void Reset(EffectState& e);
