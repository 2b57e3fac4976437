// From a circular correlation to the window of lags the peak searches read.
#pragma once

#include <cstdint>

// Places the lags -half .. half of a circular correlation r of n values (r[k] lag k, r[n - k]
// lag -k) into window[0 .. 2 half], lag k at index half + k. When the window is not shorter
// than the block, only lags -n/2 .. n/2 - 1 exist and the other entries are 0.
void CorrelationToLagWindow(const double* r, int32_t n, int32_t half, double* window);
