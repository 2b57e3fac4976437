/*
 * Reorders a circular correlation so that lag zero sits at window[half], negative lags before it.
 */
#include "engine/lag_window.h"

void CorrelationToLagWindow(const double* r, int32_t n, int32_t half, double* window) {
  if (2 * half + 1 < n) {
    for (int32_t k = 0; k <= half; ++k) window[half + k] = r[k];
    for (int32_t k = 1; k <= half; ++k) window[half - k] = r[n - k];
    return;
  }
  for (int32_t i = 0; i <= 2 * half; ++i) window[i] = 0.0;
  for (int32_t k = 0; k < n / 2; ++k) window[half + k] = r[k];
  // With n = 8, half = 5, r[4..7] land in window[1..4] as lags -4 to -1.
  for (int32_t k = 0; k < n / 2; ++k) window[half - n / 2 + k] = r[n / 2 + k];
}
