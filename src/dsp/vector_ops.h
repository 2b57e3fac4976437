// Element-wise, reduction, search and sorting operations over arrays of doubles and Complex; the
// last three run as vector code where the processor has it (elementwise_kernel.h).
// Each checks its pointers and length in the order given, returns the first failing status and
// then writes nothing. Lengths count elements. A source and a destination of the same type may
// be the same array. None allocates.
#pragma once

#include <cstdint>

#include "dsp/complex.h"
#include "dsp/status.h"

namespace dsp {

// Checks for all below unless stated: a pointer null -8, then len < 1 -6.
Status VecMultiply(const double* a, const double* b, double* dst, int32_t len);  // dst = a b
Status VecMultiplyInPlace(const double* src, double* srcDst, int32_t len);       // srcDst *= src
Status VecAddInPlace(const double* src, double* srcDst, int32_t len);            // srcDst += src
// srcDst *= factor. A factor of exactly 1 leaves the array untouched; exactly 0 stores +0.0
// everywhere, whatever the elements held (NaN and infinities included).
Status VecScaleInPlace(double factor, double* srcDst, int32_t len);
Status VecSquare(const double* src, double* dst, int32_t len);   // dst = src * src
Status VecReverse(const double* src, double* dst, int32_t len);  // dst[len-1-i] = src[i]
Status VecFill(double value, double* dst, int32_t len);

// Sums in ascending index order in one accumulator starting from 0.
Status VecSum(const double* src, int32_t len, double* sum);
Status VecDot(const double* a, const double* b, int32_t len, double* dot);
// Start from element 0 and take an element only when it is strictly smaller (larger): a NaN
// never replaces the running value, ties keep the first occurrence.
Status VecMin(const double* src, int32_t len, double* min);
Status VecMax(const double* src, int32_t len, double* max);
// As VecMin / VecMax, also giving the index of the first occurrence; index may be null.
// Checks: src or min (max) null -8, len < 1 -6.
Status VecMinWithIndex(const double* src, int32_t len, double* min, int32_t* index);
Status VecMaxWithIndex(const double* src, int32_t len, double* max, int32_t* index);
// Sorts srcDst into ascending order in place.
Status VecSortAscending(double* srcDst, int32_t len);

Status ComplexRealPart(const Complex* src, double* dst, int32_t len);  // dst = Re src
// dst = (re, im); a null re gives real parts 0, a null im imaginary parts 0.
// Checks: dst null -8, len < 1 -6, re and im both null -8.
Status ComplexFromParts(const double* re, const double* im, Complex* dst, int32_t len);
// srcDst -= src over len Complex values. Checks: len < 1 -6 first, then a null pointer -8.
Status ComplexSubInPlace(const Complex* src, Complex* srcDst, int32_t len);
// srcDst := src * conj(srcDst) bin by bin over two packed real spectra of len values: DC at 0,
// bins k at (2k-1, 2k), and for an even len the Nyquist value at len-1.
Status SpectrumMulConjugate(const double* src, double* srcDst, int32_t len);
// dst := a * conj(b) bin by bin over packed real spectra, by the operations of
// SpectrumMulConjugate(a, b); dst apart from a and b. Checks: a pointer null -8, len < 1 -6.
Status SpectrumCrossProduct(const double* a, const double* b, double* dst, int32_t len);
// dst = |src| = sqrt(re^2 + im^2).
Status ComplexMagnitude(const Complex* src, double* dst, int32_t len);
// srcDst /= |srcDst|, both parts divided by the magnitude; a zero value stays 0.
Status ComplexUnitMagnitude(Complex* srcDst, int32_t len);

}  // namespace dsp
