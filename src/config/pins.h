// The pins of both layouts: their names, their formats and their announcement to the host.
// Parallel (ioStructure 0): inputs "Mic[i]"; outputs "Mic[i]" copies, the direction frames,
// the chosen source. Serial (ioStructure 1): input "All Mic"; outputs "All Mic", the same two.
#pragma once

#include <cstdint>

#include "config/effect_state.h"
#include "abi/qv_interface.h"

inline constexpr int32_t kPinInput = 0;
inline constexpr int32_t kPinOutput = 1;

// Writes the name of the pin into text (at most 40 bytes with the zero) and returns 1; an
// index or direction that names no pin leaves text untouched and still returns 1.
int32_t GetPinName(const EffectState& e, int32_t index, int32_t direction, char* text);

// Fills the data type, the input byte and both counts of the record, leaving its other bytes
// alone. Inputs (any index): 0. Outputs: 1, or -1 for an index that names no pin. Any other
// direction: -1, record untouched.
int32_t GetPinFormat(const EffectState& e, int32_t index, int32_t direction, QVPinFormat* record);

// Tells the host the whole pin list of the current layout: codes 2 and 3 with the counts,
// then code 6 and 7 for every pin in order.
void AnnouncePins(const EffectState& e, QVEffect* host);
