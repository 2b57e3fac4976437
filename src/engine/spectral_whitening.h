// Input pre-whitening of the matrix methods: every bin of a packed real spectrum is brought to
// unit magnitude, so the block that comes back from the inverse transform is spectrally flat.
#pragma once

#include <cstdint>

// spectrum: n values in the packed layout (element 0 DC, elements 2k-1 and 2k the real and
// imaginary parts of bin k for 0 < k < n/2, element n-1 Nyquist), n even and at least 2. DC and
// Nyquist become 1; every other bin is divided by its magnitude, and a bin of magnitude 0 stays 0.
void WhitenPackedSpectrum(double* spectrum, int32_t n);
