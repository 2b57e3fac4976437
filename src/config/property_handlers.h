// The settings as the host sees them: registration, applying and reporting values, and the
// host's own changes of sampling rate and buffer length.
//
// Every applied change is complete when the call returns: derived values recomputed, the
// storage groups it affects released and rebuilt, pins re-announced where the layout changed,
// and the host told with code 29. Out-of-range values are limited silently. A rebuild that
// cannot get its memory leaves the new value in place and marks the storage incomplete
// (EffectState::storageIncomplete); the next change that fits completes it again.
#pragma once

#include <cstdint>

#include "abi/qv_interface.h"
#include "config/effect_state.h"
#include "config/property_table.h"

// Sends the eleven property registrations (code 27) in their fixed order.
void RegisterProperties(EffectState& e, QVEffect* host);

// value refers to a 32-bit integer, a double or a byte according to the property's type; a
// null value, an unknown identifier or a double that is not a number change nothing.
void SetProperty(EffectState& e, QVEffect* host, int32_t id, const void* value);

// Writes the value in the property's type and returns 1; identifier 10 writes the direction
// text (a 1024-byte field). Returns 0 and writes nothing for an unknown identifier or a null
// result.
int32_t GetProperty(EffectState& e, int32_t id, void* result);

// Act only when selector is 1 and the value differs from the current one.
void SampleRateChanged(EffectState& e, QVEffect* host, int32_t rate, int32_t selector);
void BufferLengthChanged(EffectState& e, QVEffect* host, int32_t length, int32_t selector);
