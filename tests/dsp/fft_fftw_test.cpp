// A second, independent reference: FFTW in double precision, up to lengths where the
// long-double reference gets slow.
#include <fftw3.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "support/reference_dft.h"
#include "dsp/fft.h"

namespace {

// Both sides round in every one of their about `order` stages (see the long-double test):
// their difference is bounded by the sum of two such errors.
double Tolerance(int32_t order) { return 2 * 5 * DBL_EPSILON * (order + 2); }

TEST(FftAgainstFftw, RealAndComplexTransformsAgree) {
  for (int32_t order = 0; order <= 20; ++order) {
    const int n = 1 << order;
    const size_t count = static_cast<size_t>(n);
    const std::vector<double> block = test_support::RandomValues(count, 900 + order);

    // Real forward: FFTW's half spectrum repacked into our layout.
    double* realIn = fftw_alloc_real(count);
    fftw_complex* halfOut = fftw_alloc_complex(count / 2 + 1);
    fftw_plan r2c = fftw_plan_dft_r2c_1d(n, realIn, halfOut, FFTW_ESTIMATE);
    std::copy(block.begin(), block.end(), realIn);
    fftw_execute(r2c);
    std::vector<long double> packed(count);
    packed[0] = halfOut[0][0];
    if (n > 1) packed[count - 1] = halfOut[n / 2][0];
    for (int k = 1; k < n / 2; ++k) {
      packed[2 * k - 1] = halfOut[k][0];
      packed[2 * k] = halfOut[k][1];
    }
    fftw_destroy_plan(r2c);
    fftw_free(halfOut);
    fftw_free(realIn);

    dsp::RealFftSetup* real = nullptr;
    ASSERT_EQ(dsp::RealFftCreate(&real, order, dsp::kFftScaleNone, dsp::kFftNoHint), dsp::StatusOk);
    std::vector<double> ours(count);
    ASSERT_EQ(dsp::RealFftForward(block.data(), ours.data(), real, nullptr), dsp::StatusOk);
    EXPECT_LT(test_support::RelativeError(ours.data(), packed), Tolerance(order)) << order;
    dsp::RealFftDestroy(real);

    // Complex, both directions.
    const std::vector<double> parts = test_support::RandomValues(2 * count, 950 + order);
    dsp::ComplexFftSetup* complex = nullptr;
    ASSERT_EQ(dsp::ComplexFftCreate(&complex, order, dsp::kFftScaleNone, dsp::kFftNoHint),
              dsp::StatusOk);
    for (int sign : {FFTW_FORWARD, FFTW_BACKWARD}) {
      fftw_complex* in = fftw_alloc_complex(count);
      fftw_complex* out = fftw_alloc_complex(count);
      fftw_plan plan = fftw_plan_dft_1d(n, in, out, sign, FFTW_ESTIMATE);
      std::copy(parts.begin(), parts.end(), &in[0][0]);
      fftw_execute(plan);
      const std::vector<long double> expected(&out[0][0], &out[0][0] + 2 * count);
      fftw_destroy_plan(plan);
      fftw_free(out);
      fftw_free(in);

      std::vector<dsp::Complex> src(count), dst(count);
      std::copy(parts.begin(), parts.end(), &src[0].re);
      const dsp::Status status =
          sign == FFTW_FORWARD ? dsp::ComplexFftForward(src.data(), dst.data(), complex, nullptr)
                               : dsp::ComplexFftInverse(src.data(), dst.data(), complex, nullptr);
      ASSERT_EQ(status, dsp::StatusOk);
      EXPECT_LT(test_support::RelativeError(&dst[0].re, expected), Tolerance(order))
          << order << " " << sign;
    }
    dsp::ComplexFftDestroy(complex);
  }
}

}  // namespace
