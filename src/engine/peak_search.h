// Turns a window of scores, one per candidate lag with lag 0 in the middle, into up to
// numSources results: the strongest local maxima (correlation windows) or the deepest local
// minima (lag scores), each refined by a three-point parabola and mapped to a direction.
#pragma once

#include <cstdint>

#include "config/effect_state.h"

inline constexpr int32_t kDelayMode = 0, kAngleMode = 1;

// window: n entries, n = 2h + 1, entry i holds lag i - h samples. Writes numSources values to
// out: directions in degrees (kAngleMode, mapped over the span of the outer pair) or delays in
// seconds (kDelayMode). A positive direction means the sound reaches microphone 0 first, which
// in these windows is a negative lag. Uses peakIndexScratch and peakValueScratch (at least n
// entries each). Allocates nothing.
void SearchPeaks(EffectState& e, const double* window, int32_t n, double* out, int32_t mode);

// As SearchPeaks, for the smallest local minima; the lag counts samples per adjacent pair and
// a positive lag means microphone 0 hears first. Writes numSources directions in degrees.
void SearchMinima(EffectState& e, const double* window, int32_t n, double* out);
