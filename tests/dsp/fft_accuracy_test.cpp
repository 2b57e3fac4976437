// Every transform against the long-double reference over a table of orders and all four
// scaling codes.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <vector>

#include "support/reference_dft.h"
#include "dsp/fft.h"

namespace {

using test_support::LongComplex;
using test_support::RandomValues;
using test_support::RecursiveDft;
using test_support::RelativeError;

// Code 1 scales the forward transform by 1/N, 2 the inverse by 1/N, 4 both by 1/sqrt(N), and 8
// neither.
constexpr int kScalings[] = {1, 2, 4, 8};
constexpr int32_t kLargestRealOrder = 17;
constexpr int32_t kLargestComplexOrder = 16;

// The forward and inverse scales of a scaling code for N points.
long double ForwardScale(int scaling, long double n) {
  // For 16 points code 1 gives 1/16 and code 4 gives 1/4, while codes 2 and 8 leave the forward
  // transform as it is. The arithmetic stays in long double, so the expected values are not
  // rounded to double before the comparison.
  return scaling == 1 ? 1 / n : scaling == 4 ? 1 / std::sqrt(n) : 1;
}
long double InverseScale(int scaling, long double n) {
  // Mirrors ForwardScale with codes 1 and 2 exchanged. For codes 1, 2 and 4 the two scales
  // multiply to 1/N, so a round trip gives back its input; with code 8 it comes back N times as
  // large.
  return scaling == 2 ? 1 / n : scaling == 4 ? 1 / std::sqrt(n) : 1;
}

// A radix-2 style transform of N = 2^order points in double rounds in each of its order stages
// and each stage grows the normwise relative error by at most about
// eta = u (2 + 4 sqrt 2 + 2) + twiddle error ~ 5 DBL_EPSILON, u = DBL_EPSILON / 2 being the
// unit roundoff of a butterfly's complex multiply-add. The split step and the scaling add about
// two more such stages, hence 5 eps (order + 2).
double Tolerance(int32_t order) { return 5 * DBL_EPSILON * (order + 2); }

// The accuracy tests below take RecursiveDft as the truth, so it is first held against DirectDft
// in both directions.
TEST(ReferenceDft, RecursiveAgreesWithTheDefinition) {
  for (size_t n : {1u, 2u, 16u, 64u, 512u}) {
    const std::vector<double> re = RandomValues(n, 11), im = RandomValues(n, 12);
    std::vector<LongComplex> x(n);
    for (size_t i = 0; i < n; ++i) x[i] = LongComplex(re[i], im[i]);
    for (int sign : {-1, 1}) {
      const auto direct = test_support::DirectDft(x, sign);
      const auto recursive = RecursiveDft(x, sign);
      long double worst = 0;
      // This is the largest absolute difference of one bin, not a relative error, so the bound
      // below does not grow with n.
      for (size_t i = 0; i < n; ++i) worst = std::max(worst, std::abs(direct[i] - recursive[i]));
      EXPECT_LT(static_cast<double>(worst), 1e-15) << "n " << n;
    }
  }
}

// Both directions are measured against references of their own, so an error in the forward
// transform cannot be hidden by a matching one in the inverse.
TEST(RealFftAccuracy, MatchesTheReferenceForEveryOrderAndScaling) {
  for (int32_t order = 0; order <= kLargestRealOrder; ++order) {
    const size_t n = size_t{1} << order;
    const std::vector<double> block = RandomValues(n, 100 + order);
    // Any n real numbers form a valid packed spectrum: DC and Nyquist take one each and the n/2 -
    // 1 bins between take two, for 8 points 1 + 1 + 2 * 3 = 8.
    const std::vector<double> spectrum = RandomValues(n, 200 + order);
    const std::vector<long double> forward = test_support::ReferenceRealForward(block);
    const std::vector<long double> inverse = test_support::ReferenceRealInverse(spectrum);
    double worst = 0;
    for (int scaling : kScalings) {
      dsp::RealFftSetup* setup = nullptr;
      ASSERT_EQ(dsp::RealFftCreate(&setup, order, scaling, 0), dsp::StatusOk);
      int32_t workBytes = 0;
      ASSERT_EQ(dsp::RealFftWorkSize(setup, &workBytes), dsp::StatusOk);
      std::vector<uint8_t> work(static_cast<size_t>(workBytes));
      // An order that needs no work memory leaves the vector empty, and data() of an empty vector
      // need not be null, so null is passed explicitly.
      uint8_t* workArea = work.empty() ? nullptr : work.data();

      std::vector<double> out(n);
      ASSERT_EQ(dsp::RealFftForward(block.data(), out.data(), setup, workArea), dsp::StatusOk);
      // A fresh copy for each scaling code: the reference is computed once per order without a
      // scale, and multiplying it in place would pile up the scales of earlier codes.
      std::vector<long double> expected = forward;
      for (auto& v : expected) v *= ForwardScale(scaling, n);
      const double forwardError = RelativeError(out.data(), expected);
      // The error is relative, so one bound serves all scaling codes. At order 10 it is 5 * 12 =
      // 60 eps, about 1.3e-14.
      EXPECT_LT(forwardError, Tolerance(order)) << "order " << order << " scaling " << scaling;

      ASSERT_EQ(dsp::RealFftInverse(spectrum.data(), out.data(), setup, workArea), dsp::StatusOk);
      expected = inverse;
      for (auto& v : expected) v *= InverseScale(scaling, n);
      const double inverseError = RelativeError(out.data(), expected);
      EXPECT_LT(inverseError, Tolerance(order)) << "order " << order << " scaling " << scaling;

      // Takes in both directions and all four codes, so one line is printed per order.
      worst = std::max({worst, forwardError, inverseError});
      dsp::RealFftDestroy(setup);
    }
    std::printf("real order %2d: largest relative error %.3g (%.2f eps)\n", order, worst,
                worst / DBL_EPSILON);
  }
}

// The same scheme as the real test, with the sign of the exponent choosing the direction: -1 is
// forward, 1 is inverse.
TEST(ComplexFftAccuracy, MatchesTheReferenceForEveryOrderAndScaling) {
  for (int32_t order = 0; order <= kLargestComplexOrder; ++order) {
    const size_t n = size_t{1} << order;
    const std::vector<double> re = RandomValues(n, 300 + order), im = RandomValues(n, 400 + order);
    std::vector<LongComplex> x(n);
    std::vector<dsp::Complex> input(n);
    for (size_t i = 0; i < n; ++i) {
      x[i] = LongComplex(re[i], im[i]);
      // Both sides get the same numbers, since widening a double to long double is exact.
      input[i] = {re[i], im[i]};
    }
    double worst = 0;
    for (int sign : {-1, 1}) {
      // Depends on the sign but not on the scaling code, so it is computed once for the four
      // set-ups.
      const std::vector<LongComplex> reference = RecursiveDft(x, sign);
      for (int scaling : kScalings) {
        dsp::ComplexFftSetup* setup = nullptr;
        ASSERT_EQ(dsp::ComplexFftCreate(&setup, order, scaling, 0), dsp::StatusOk);
        int32_t workBytes = 0;
        ASSERT_EQ(dsp::ComplexFftWorkSize(setup, &workBytes), dsp::StatusOk);
        std::vector<uint8_t> work(static_cast<size_t>(workBytes));
        uint8_t* workArea = work.empty() ? nullptr : work.data();
        std::vector<dsp::Complex> out(n);
        const dsp::Status status =
            sign < 0 ? dsp::ComplexFftForward(input.data(), out.data(), setup, workArea)
                     : dsp::ComplexFftInverse(input.data(), out.data(), setup, workArea);
        ASSERT_EQ(status, dsp::StatusOk);
        const long double scale = sign < 0 ? ForwardScale(scaling, n) : InverseScale(scaling, n);
        // Laid out as re, im, re, im, to match the output array when it is read as 2n doubles from
        // &out[0].re.
        std::vector<long double> expected(2 * n);
        for (size_t i = 0; i < n; ++i) {
          expected[2 * i] = reference[i].real() * scale;
          expected[2 * i + 1] = reference[i].imag() * scale;
        }
        const double error = RelativeError(&out[0].re, expected);
        EXPECT_LT(error, Tolerance(order))
            << "order " << order << " scaling " << scaling << " sign " << sign;
        worst = std::max(worst, error);
        dsp::ComplexFftDestroy(setup);
      }
    }
    std::printf("complex order %2d: largest relative error %.3g (%.2f eps)\n", order, worst,
                worst / DBL_EPSILON);
  }
}

}  // namespace
