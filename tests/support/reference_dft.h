// An independent long-double reference for the transforms, spectra and correlations: the DFT by its
// definition, and a recursive long-double FFT (checked against the definition) for lengths where
// the definition is too slow. Rounding in long double is far below the double rounding under test.
#pragma once

#include <complex>
#include <cstdint>
#include <vector>

namespace test_support {

using LongComplex = std::complex<long double>;

// sum x[n] exp(sign 2 pi i nk/N), unscaled; sign is -1 (forward) or +1 (inverse).
std::vector<LongComplex> DirectDft(const std::vector<LongComplex>& x, int sign);
// The same by recursive halving; x.size() a power of two.
std::vector<LongComplex> RecursiveDft(const std::vector<LongComplex>& x, int sign);

// The unscaled packed real spectrum of x (DC, Re/Im pairs, Nyquist last).
std::vector<long double> ReferenceRealForward(const std::vector<double>& x);
// The unscaled real inverse of a packed spectrum, read as the full Hermitian spectrum.
std::vector<long double> ReferenceRealInverse(const std::vector<double>& packed);

// ||a - b|| / ||b|| in the Euclidean norm (0 when both are zero).
double RelativeError(const double* a, const std::vector<long double>& b);

// Uniform values in [-1, 1) from a fixed seed.
std::vector<double> RandomValues(size_t count, uint32_t seed);

// The unscaled forward spectrum of n real values, every bin, by the definition.
std::vector<LongComplex> ReferenceDft(const double* x, int32_t n);

// Bin k of a packed real spectrum of n values.
LongComplex PackedBin(const double* x, int32_t n, int32_t k);

// Deterministic broadband test signal: a linear congruential sequence in [-1, 1).
std::vector<double> TestNoise(int32_t n, uint32_t seed);

}  // namespace test_support
