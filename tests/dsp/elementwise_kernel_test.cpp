// Every element-wise kernel this machine runs gives bit for bit the scalar Exp and Log, over
// arguments of every exponent, the ranges the plug-in uses, the special values and the edges of
// the argument reductions, and the generic kernel's complex steps; at lengths that leave every
// possible remainder after the vectors.
#include "dsp/elementwise_kernel.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/elementary.h"
#include "dsp/vector_ops.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// A NaN made quiet: the 32-bit calling convention returns the scalar functions' results on the
// x87 stack, which quiets a signalling NaN on the way, and no arithmetic makes one.
double Quiet(double x) {
  return x != x ? std::bit_cast<double>(std::bit_cast<uint64_t>(x) | (uint64_t{1} << 51)) : x;
}

std::vector<double> Arguments() {
  std::vector<double> x = {0.0,
                           -0.0,
                           kInf,
                           -kInf,
                           std::numeric_limits<double>::quiet_NaN(),
                           -std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::denorm_min(),
                           -std::numeric_limits<double>::denorm_min(),
                           std::numeric_limits<double>::min(),
                           std::nextafter(std::numeric_limits<double>::min(), 0.0),
                           std::numeric_limits<double>::max(),
                           1.0,
                           std::nextafter(1.0, 0.0),
                           std::nextafter(1.0, 2.0),
                           1.4142135623730951,
                           std::nextafter(1.4142135623730951, 2.0),
                           0.5,
                           -0.5,
                           709.782712893384,
                           std::nextafter(709.782712893384, kInf),
                           -745.1332191019412,
                           std::nextafter(-745.1332191019412, -kInf),
                           -708.5,
                           -709.1,
                           -744.9,
                           709.5};
  // Halves of ln 2, where the nearest whole multiple changes.
  for (int k = -1076; k <= 1025; ++k) {
    const double at = (k + 0.5) * 0.693147180559945309;
    x.push_back(at);
    x.push_back(std::nextafter(at, kInf));
    x.push_back(std::nextafter(at, -kInf));
  }
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> wide(-800.0, 800.0), small(-40.0, 40.0);
  for (int i = 0; i < 100000; ++i) {
    x.push_back(Quiet(std::bit_cast<double>(random())));  // every exponent, NaN, subnormals
    x.push_back(wide(random));
    x.push_back(small(random));
    x.push_back(std::exp(small(random)));
  }
  return x;
}

bool SameBits(double a, double b) {
  return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

struct Function {
  const char* name;
  double (*scalar)(double);
  void (*dsp::ElementwiseKernel::*array)(const double*, double*, int32_t);
};

TEST(ElementwiseKernels, ExpAndLogGiveTheScalarFunctionsBits) {
  const std::vector<double> x = Arguments();
  const Function functions[] = {{"Exp", dsp::Exp, &dsp::ElementwiseKernel::exp},
                                {"Log", dsp::Log, &dsp::ElementwiseKernel::log}};
  int tested = 0;
  for (int32_t id = 0; id < dsp::FftKernelCount; ++id) {
    const dsp::ElementwiseKernel* kernel =
        dsp::ElementwiseKernelFor(static_cast<dsp::FftKernelId>(id));
    if (kernel == nullptr) continue;
    ++tested;
    for (const Function& f : functions) {
      // Every start offset and length up to 19 (every remainder after vectors of up to 16),
      // then the whole set; in place and out of place.
      for (int32_t start = 0; start < 3; ++start) {
        for (int32_t count = 1; count <= 19; ++count) {
          std::vector<double> y(static_cast<size_t>(count));
          (kernel->*f.array)(x.data() + start, y.data(), count);
          for (int32_t i = 0; i < count; ++i)
            ASSERT_TRUE(SameBits(y[i], f.scalar(x[start + i])))
                << f.name << " kernel " << dsp::FftKernelName(static_cast<dsp::FftKernelId>(id))
                << " at " << x[start + i];
        }
      }
      std::vector<double> y = x;
      (kernel->*f.array)(y.data(), y.data(), static_cast<int32_t>(y.size()));
      for (size_t i = 0; i < x.size(); ++i)
        ASSERT_TRUE(SameBits(y[i], f.scalar(x[i])))
            << f.name << " kernel " << dsp::FftKernelName(static_cast<dsp::FftKernelId>(id))
            << " at " << std::hexfloat << x[i] << ": " << y[i] << " against " << f.scalar(x[i]);
    }
  }
  EXPECT_GE(tested, 1);  // the generic kernel is always there
}

TEST(ElementwiseKernels, ArraysGiveTheScalarFunctionsBits) {
  const std::vector<double> x = Arguments();
  std::vector<double> e(x.size()), l(x.size());
  dsp::ExpArray(x.data(), e.data(), static_cast<int32_t>(x.size()));
  dsp::LogArray(x.data(), l.data(), static_cast<int32_t>(x.size()));
  for (size_t i = 0; i < x.size(); ++i) {
    ASSERT_TRUE(SameBits(e[i], dsp::Exp(x[i]))) << x[i];
    ASSERT_TRUE(SameBits(l[i], dsp::Log(x[i]))) << x[i];
  }
}

// Complex values of every size, with zeros, infinities and NaN among them.
std::vector<double> ComplexValues(size_t count, uint64_t seed) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0), exponent(-300.0, 300.0);
  std::vector<double> z(2 * count);
  for (size_t i = 0; i < z.size(); ++i) z[i] = uniform(random) * std::pow(10.0, exponent(random));
  const double specials[] = {0.0, -0.0, kInf, -kInf, std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::denorm_min()};
  for (size_t i = 0; i < z.size(); i += 7) z[i] = specials[(i / 7) % 6];
  for (size_t i = 0; i + 1 < z.size(); i += 22) z[i] = z[i + 1] = 0.0;  // a whole zero value
  return z;
}

std::vector<double> Results(const dsp::ElementwiseKernel& kernel, const std::vector<double>& a,
                            const std::vector<double>& b, int32_t count) {
  const size_t n = static_cast<size_t>(count);
  std::vector<double> product(2 * n), magnitude(n), unit(a.begin(), a.begin() + 2 * n);
  kernel.mulConjugate(a.data(), b.data(), product.data(), count);
  kernel.magnitude(a.data(), magnitude.data(), count);
  kernel.unitMagnitude(unit.data(), count);
  std::vector<double> all = product;
  all.insert(all.end(), magnitude.begin(), magnitude.end());
  all.insert(all.end(), unit.begin(), unit.end());
  return all;
}

TEST(ElementwiseKernels, ComplexStepsGiveTheGenericKernelsBits) {
  const dsp::ElementwiseKernel* generic = dsp::ElementwiseKernelFor(dsp::FftKernelGeneric);
  ASSERT_NE(generic, nullptr);
  const std::vector<double> a = ComplexValues(4099, 3), b = ComplexValues(4099, 4);
  for (int32_t id = dsp::FftKernelSse2; id < dsp::FftKernelCount; ++id) {
    const dsp::ElementwiseKernel* kernel =
        dsp::ElementwiseKernelFor(static_cast<dsp::FftKernelId>(id));
    if (kernel == nullptr) continue;
    for (int32_t count : {1, 2, 3, 5, 7, 8, 9, 15, 16, 17, 31, 511, 4099}) {
      const std::vector<double> want = Results(*generic, a, b, count);
      const std::vector<double> got = Results(*kernel, a, b, count);
      for (size_t i = 0; i < want.size(); ++i)
        ASSERT_TRUE(SameBits(got[i], want[i]))
            << dsp::FftKernelName(static_cast<dsp::FftKernelId>(id)) << " count " << count
            << " result " << i << ": " << got[i] << " against " << want[i];
    }
  }
}

// The product through the packed layout: DC and Nyquist real, the bins between complex.
TEST(ElementwiseKernels, SpectrumCrossProductIsSpectrumMulConjugate) {
  const std::vector<double> a = ComplexValues(40, 5), b = ComplexValues(40, 6);
  for (int32_t len : {1, 2, 3, 4, 16, 17, 64}) {
    std::vector<double> want(b.begin(), b.begin() + len), got(static_cast<size_t>(len));
    ASSERT_EQ(dsp::SpectrumMulConjugate(a.data(), want.data(), len), dsp::StatusOk);
    ASSERT_EQ(dsp::SpectrumCrossProduct(a.data(), b.data(), got.data(), len), dsp::StatusOk);
    for (int32_t i = 0; i < len; ++i) ASSERT_TRUE(SameBits(got[i], want[i])) << len << " " << i;
  }
}

}  // namespace
