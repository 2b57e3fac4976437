// The text of the property "Sorces Direction of Arrival [deg]".
#pragma once

#include "config/effect_state.h"

inline constexpr char kFrameSizeWarningText[] = "WARNING: FrameSize must be pot2!!!!";
inline constexpr char kMemoryWarningText[] =
    "WARNING: the settings need more memory than is available; choose fewer microphones, a "
    "smaller spacing or a shorter signal length";
inline constexpr char kWorkWarningText[] =
    "WARNING: the settings need more computation than real time allows; choose fewer "
    "microphones, a smaller spacing, a longer update interval or a lighter method";

// Writes the text, zero-terminated, into a field of kQVDirectionTextSize bytes: the frame-size
// warning, else the memory warning while the storage is incomplete, else the work warning while
// the settings exceed the work budget, else entry 0 of doaOutput
// as "%.1f" and each further source's entry as " | %.1f". Never writes past the field.
void FormatDirectionText(const EffectState& e, char* text);
