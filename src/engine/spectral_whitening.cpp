/*
 * Flattens a packed spectrum in place, keeping the complex bins' phases.
 */
#include "engine/spectral_whitening.h"

#include <cmath>

void WhitenPackedSpectrum(double* spectrum, int32_t n) {
  spectrum[0] = 1.0;
  for (int32_t k = 1; k < n / 2; ++k) {
    double& re = spectrum[2 * k - 1];
    double& im = spectrum[2 * k];
    const double magnitude = std::sqrt(re * re + im * im);
    // A bin of 3 + 4i becomes 0.6 + 0.8i.
    if (magnitude != 0.0) {
      re /= magnitude;
      im /= magnitude;
    }
  }
  spectrum[n - 1] = 1.0;
}
