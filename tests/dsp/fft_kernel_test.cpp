// Every transform kernel this machine runs gives bit for bit the generic kernel's results, for
// every order from 0 to 20, both directions, scaled either way, in place and out of place; and
// the inverse of a cross-spectrum formed as it is read is the inverse of the product.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/reference_dft.h"
#include "dsp/fft.h"
#include "dsp/fft_kernel.h"
#include "dsp/vector_ops.h"

namespace {

using dsp::FftKernelId;

// Order 20 is 1048576 points, well past the sizes that need work memory.
constexpr int32_t kLargestTestedOrder = 20;

// Starts at FftKernelSse2 so that the generic kernel, which serves as the reference, is left out.
// A null from FftKernelFor means the kernel cannot be used here, so the list may be empty.
std::vector<FftKernelId> RunnableVectorKernels() {
  std::vector<FftKernelId> kernels;
  for (int32_t id = dsp::FftKernelSse2; id < dsp::FftKernelCount; ++id) {
    if (dsp::FftKernelFor(static_cast<FftKernelId>(id)) != nullptr)
      kernels.push_back(static_cast<FftKernelId>(id));
  }
  return kernels;
}

// Comparing bytes is stricter than ==: 0.0 and -0.0 differ, and a NaN equals only a NaN with the
// same bits. The sizes are compared first, so memcmp stays within both arrays.
bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// The four results of one real set-up (forward, inverse, each out of place and in place).
std::vector<std::vector<double>> RealResults(int32_t order, int32_t scaling, FftKernelId id) {
  // EXPECT is used here because the fatal ASSERT macros return without a value and so need a void
  // function.
  dsp::RealFftSetup* setup = nullptr;
  EXPECT_EQ(dsp::RealFftCreate(&setup, order, scaling, 0), dsp::StatusOk);
  // Replaces the kernel that creation chose; without this each set-up would run the same one and
  // the comparison would prove nothing.
  EXPECT_TRUE(dsp::UseFftKernel(setup, id));
  const size_t n = size_t{1} << order;
  // The seed depends on the order alone, so each kernel and scaling code transforms the same
  // input.
  const std::vector<double> x = test_support::RandomValues(n, static_cast<uint32_t>(order + 1));
  std::vector<std::vector<double>> results(4, std::vector<double>(n));
  dsp::RealFftForward(x.data(), results[0].data(), setup, nullptr);
  dsp::RealFftInverse(x.data(), results[1].data(), setup, nullptr);
  // The in-place calls overwrite their argument, so each starts from a new copy of x.
  results[2] = x;
  dsp::RealFftForwardInPlace(results[2].data(), setup, nullptr);
  results[3] = x;
  dsp::RealFftInverseInPlace(results[3].data(), setup, nullptr);
  dsp::RealFftDestroy(setup);
  return results;
}

// Gives the four results in the same order as RealResults, as plain doubles, so that SameBits
// serves both.
std::vector<std::vector<double>> ComplexResults(int32_t order, int32_t scaling, FftKernelId id) {
  dsp::ComplexFftSetup* setup = nullptr;
  EXPECT_EQ(dsp::ComplexFftCreate(&setup, order, scaling, 0), dsp::StatusOk);
  EXPECT_TRUE(dsp::UseFftKernel(setup, id));
  // Counts doubles, two for each complex point: order 3 has 8 points and 16 doubles.
  const size_t n = size_t{2} << order;
  const std::vector<double> x = test_support::RandomValues(n, static_cast<uint32_t>(order + 7));
  std::vector<std::vector<double>> results(4, std::vector<double>(n));
  auto c = [](std::vector<double>& v) { return reinterpret_cast<dsp::Complex*>(v.data()); };
  const auto* in = reinterpret_cast<const dsp::Complex*>(x.data());
  dsp::ComplexFftForward(in, c(results[0]), setup, nullptr);
  dsp::ComplexFftInverse(in, c(results[1]), setup, nullptr);
  results[2] = x;
  // The complex transforms have no separate in-place call here; the same pointer is passed as
  // source and destination.
  dsp::ComplexFftForward(c(results[2]), c(results[2]), setup, nullptr);
  results[3] = x;
  dsp::ComplexFftInverse(c(results[3]), c(results[3]), setup, nullptr);
  dsp::ComplexFftDestroy(setup);
  return results;
}

TEST(FftKernels, EveryKernelGivesTheGenericKernelsBits) {
  const auto kernels = RunnableVectorKernels();
  const char* forms[4] = {"forward", "inverse", "forward in place", "inverse in place"};
  for (int32_t order = 0; order <= kLargestTestedOrder; ++order) {
    // Code 1 scales only the forward transform and code 2 only the inverse, so the two together
    // run each direction both with and without a scale.
    for (int32_t scaling : {1, 2}) {
      // The generic results are made once per order and scaling and then compared with those of
      // each vector kernel.
      const auto real = RealResults(order, scaling, dsp::FftKernelGeneric);
      const auto complex = ComplexResults(order, scaling, dsp::FftKernelGeneric);
      for (FftKernelId id : kernels) {
        const auto realNow = RealResults(order, scaling, id);
        const auto complexNow = ComplexResults(order, scaling, id);
        // The index follows the order in which RealResults and ComplexResults fill their arrays,
        // which is also the order of the names in forms.
        for (size_t f = 0; f < 4; ++f) {
          EXPECT_TRUE(SameBits(realNow[f], real[f]))
              << dsp::FftKernelName(id) << " real " << forms[f] << ", order " << order
              << ", scaling " << scaling;
          EXPECT_TRUE(SameBits(complexNow[f], complex[f]))
              << dsp::FftKernelName(id) << " complex " << forms[f] << ", order " << order
              << ", scaling " << scaling;
        }
      }
    }
  }
}

// The inverse of a cross-spectrum formed as it is read gives the bits of forming it first and
// transforming it, on every kernel, order and scaling, into a third array or over either factor.
TEST(FftKernels, InverseOfACrossSpectrumIsTheInverseOfTheProduct) {
  std::vector<FftKernelId> kernels = RunnableVectorKernels();
  // The generic kernel is included here because the reference is not another kernel but the
  // two-step route through the same one.
  kernels.push_back(dsp::FftKernelGeneric);
  for (FftKernelId id : kernels) {
    for (int32_t order = 0; order <= 14; ++order) {
      for (int32_t scaling : {1, 2, 4, 8}) {
        dsp::RealFftSetup* setup = nullptr;
        ASSERT_EQ(dsp::RealFftCreate(&setup, order, scaling, 0), dsp::StatusOk);
        ASSERT_TRUE(dsp::UseFftKernel(setup, id));
        const size_t n = size_t{1} << order;
        const auto a = test_support::RandomValues(n, static_cast<uint32_t>(order + 31));
        const auto b = test_support::RandomValues(n, static_cast<uint32_t>(order + 57));
        std::vector<double> want(n), product(n);
        // The reference route: form the whole product in an array of its own, then run the plain
        // inverse on it.
        dsp::SpectrumCrossProduct(a.data(), b.data(), product.data(), static_cast<int32_t>(n));
        dsp::RealFftInverse(product.data(), want.data(), setup, nullptr);
        // The calls that write over a factor destroy it, so they work on copies; a and b must stay
        // intact for the calls that follow.
        std::vector<double> apart(n), overA = a, overB = b;
        ASSERT_EQ(dsp::RealFftInverseOfCrossSpectrum(a.data(), b.data(), apart.data(), setup,
                                                     nullptr),
                  dsp::StatusOk);
        // Here the output replaces the factor while the product is still being formed from it, so
        // a value written before it was read would change the result.
        dsp::RealFftInverseOfCrossSpectrum(overA.data(), b.data(), overA.data(), setup, nullptr);
        dsp::RealFftInverseOfCrossSpectrum(a.data(), overB.data(), overB.data(), setup, nullptr);
        const std::string where = std::string(dsp::FftKernelName(id)) + ", order " +
                                  std::to_string(order) + ", scaling " + std::to_string(scaling);
        EXPECT_TRUE(SameBits(apart, want)) << where;
        EXPECT_TRUE(SameBits(overA, want)) << where << ", over a";
        EXPECT_TRUE(SameBits(overB, want)) << where << ", over b";
        dsp::RealFftDestroy(setup);
      }
    }
  }
}

TEST(FftKernels, ASetUpTakesTheWidestKernelTheProcessorRuns) {
  // The ids rise with the width of the kernel: the widest one must be available and no id above it
  // may be.
  const FftKernelId widest = dsp::WidestFftKernel();
  ASSERT_NE(dsp::FftKernelFor(widest), nullptr);
  for (int32_t id = widest + 1; id < dsp::FftKernelCount; ++id)
    EXPECT_EQ(dsp::FftKernelFor(static_cast<FftKernelId>(id)), nullptr);
  dsp::RealFftSetup* real = nullptr;
  dsp::ComplexFftSetup* complex = nullptr;
  ASSERT_EQ(dsp::RealFftCreate(&real, 10, dsp::kFftScaleInverse, dsp::kFftNoHint), dsp::StatusOk);
  ASSERT_EQ(dsp::ComplexFftCreate(&complex, 9, dsp::kFftScaleInverse, dsp::kFftNoHint),
            dsp::StatusOk);
  // Creation alone must have picked the widest kernel, as UseFftKernel has not been called yet.
  EXPECT_EQ(dsp::FftKernelOf(real), widest);
  EXPECT_EQ(dsp::FftKernelOf(complex), widest);
  // The generic kernel is always there; the hook switches to it and back.
  EXPECT_TRUE(dsp::UseFftKernel(real, dsp::FftKernelGeneric));
  EXPECT_EQ(dsp::FftKernelOf(real), dsp::FftKernelGeneric);
  EXPECT_TRUE(dsp::UseFftKernel(real, widest));
  EXPECT_EQ(dsp::FftKernelOf(real), widest);
  // FftKernelCount is one past the last id. The call must refuse it and, as the next check shows,
  // leave the kernel in use unchanged.
  EXPECT_FALSE(dsp::UseFftKernel(real, dsp::FftKernelCount));
  EXPECT_EQ(dsp::FftKernelOf(real), widest);
  dsp::RealFftDestroy(real);
  dsp::ComplexFftDestroy(complex);
}

}  // namespace
