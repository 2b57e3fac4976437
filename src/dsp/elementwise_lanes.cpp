// The element-wise kernel, compiled with each transform kernel into its namespace (see
// elementwise_kernel.h). The vector code of Exp and Log takes the scalar functions' path for
// every lane, with their special arguments blended in by selects; the generic kernel and the last
// elements of a vector kernel call the scalar functions themselves.
#include <cmath>
#include <cstring>

#include "dsp/elementary.h"
#include "dsp/elementwise_kernel.h"
#include "dsp/elementary_series.h"
#include "dsp/fft_lanes.h"

namespace dsp {
namespace BS_FFT_KERNEL_NAMESPACE {

namespace {

#if BS_FFT_SCALAR

void ExpArray(const double* x, double* y, int32_t count) {
  for (int32_t i = 0; i < count; ++i) y[i] = Exp(x[i]);
}

void LogArray(const double* x, double* y, int32_t count) {
  for (int32_t i = 0; i < count; ++i) y[i] = Log(x[i]);
}

#else

constexpr int kLanes = 2 * BS_FFT_WIDE_COMPLEX;
typedef double Values __attribute__((vector_size(8 * kLanes)));
typedef long long Bits __attribute__((vector_size(8 * kLanes)));

constexpr double kInfinity = __builtin_inf();

Values Load(const double* p) {
  Values v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

void Store(double* p, Values v) { std::memcpy(p, &v, sizeof v); }

// Whole numbers |k| < 2^51 held as doubles <-> as integers: adding 1.5 * 2^52 puts k in the
// low bits of the sum, exactly.
constexpr double kWholeShift = 6755399441055744.0;
Bits WholeToBits(Values k) { return (Bits)(k + kWholeShift) - (Bits)(Values{} + kWholeShift); }
Values BitsToWhole(Bits k) { return (Values)(k + (Bits)(Values{} + kWholeShift)) - kWholeShift; }

// The whole number nearest x, ties away from zero, for |x| < 2^51 (Nearest in elementary.cpp):
// x + 0.5 (or x - 0.5) rounded, then cut towards zero, which for |u| < 2^52 is the sum with 2^52
// rounded, less one where that rounded up.
Values Nearest(Values x) {
  const Values u = x >= 0.0 ? x + 0.5 : x - 0.5;
  const Values a = u >= 0.0 ? u : -u;
  Values whole = (a + 4503599627370496.0) - 4503599627370496.0;
  whole = whole > a ? whole - 1.0 : whole;
  return u >= 0.0 ? whole : Values{} - whole;
}

// 2^k for -1022 <= k <= 1023, from its bits.
Values PowerOfTwo(Bits k) { return (Values)((k + 1023) << 52); }

Values ExpLanes(Values x) {
  const Bits nan = x != x;
  const Bits over = x > series::kExpOverflow;
  const Bits under = x < series::kExpUnderflow;
  const Values safe = (nan | over | under) != 0 ? Values{} : x;
  const Values kd = Nearest(safe * series::kInverseLn2);
  const Values p = series::ExpOfRemainder(safe, kd);
  // Scale in elementary.cpp: one factor 2^k, or two where 2^k alone is not a normal number; a
  // second factor of 2^0 = 1 changes nothing.
  // (The limits compared as doubles: SSE2 has no comparison of 64-bit integers.)
  const Values first = kd > 1023.0 ? Values{} + 1023.0 : (kd < -1022.0 ? Values{} - 1022.0 : kd);
  Values y = p * PowerOfTwo(WholeToBits(first)) * PowerOfTwo(WholeToBits(kd - first));
  y = over != 0 ? Values{} + kInfinity : y;
  y = under != 0 ? Values{} : y;
  return nan != 0 ? x : y;
}

Values LogLanes(Values x) {
  const Bits nan = x != x;
  const Bits negative = x < 0.0;
  const Bits zero = x == 0.0;
  const Bits infinite = x == kInfinity;
  const Values safe = (nan | negative | zero | infinite) != 0 ? Values{} + 1.0 : x;
  // A subnormal is first scaled into the normal range by 2^54.
  const Bits subnormal = safe < 2.2250738585072014e-308;  // below the least normal number
  const Bits bits = (Bits)(subnormal != 0 ? safe * 18014398509481984.0 : safe);
  Bits e = (bits >> 52) - 1023 - (subnormal & 54);
  // x = 2^e m with m in [sqrt(1/2), sqrt(2)); f = m - 1 is exact there.
  Values m = (Values)((bits & 0x000FFFFFFFFFFFFFLL) | 0x3FF0000000000000LL);
  const Bits high = m > 1.4142135623730951;
  m = high != 0 ? m * 0.5 : m;
  e -= high;
  Values y = series::LogOfReduced(m - 1.0, BitsToWhole(e));
  y = infinite != 0 ? x : y;
  y = zero != 0 ? Values{} - kInfinity : y;
  y = negative != 0 ? Values{} + __builtin_nan("") : y;
  return nan != 0 ? x : y;
}

template <Values (*kLanesFunction)(Values), double (*kScalar)(double)>
void OverArray(const double* x, double* y, int32_t count) {
  int32_t i = 0;
  for (; i + kLanes <= count; i += kLanes) Store(y + i, kLanesFunction(Load(x + i)));
  for (; i < count; ++i) y[i] = kScalar(x[i]);
}

void ExpArray(const double* x, double* y, int32_t count) { OverArray<ExpLanes, Exp>(x, y, count); }
void LogArray(const double* x, double* y, int32_t count) { OverArray<LogLanes, Log>(x, y, count); }

#endif

// The complex product in the transform kernels' lane types (fft_lanes.h), which the generic
// kernel shares as scalar pairs: explicit vector code, because the compiler's own vector code
// of the plain loop turns it into fused multiply-adds on 512-bit vectors, which round once
// instead of twice, whatever the contraction setting says.
template <typename L>
void MulConjugateAt(const double* a, const double* b, double* dst, int32_t i) {
  L::Store(dst + 2 * i, Rotate<L, true>(L::Load(a + 2 * i), L::Load(b + 2 * i)));
}

void MulConjugate(const double* a, const double* b, double* dst, int32_t count) {
  int32_t i = 0;
  for (; i + Wide::kComplex <= count; i += Wide::kComplex) MulConjugateAt<Wide>(a, b, dst, i);
  for (; i < count; ++i) MulConjugateAt<One>(a, b, dst, i);
}

// The magnitudes as plain loops, which the compiler's vector code keeps to their operations
// (a square root and one sum of two products each; the kernel test holds every kernel to it).
void Magnitude(const double* z, double* m, int32_t count) {
  for (int32_t i = 0; i < count; ++i)
    m[i] = std::sqrt(z[2 * i] * z[2 * i] + z[2 * i + 1] * z[2 * i + 1]);
}

// Dividing by 1 where the magnitude is 0 leaves the value as it is, without a branch. The values
// go in short runs, the run's magnitudes first, so that several square roots share an
// instruction.
void UnitMagnitude(double* z, int32_t count) {
  constexpr int32_t kRun = 16;
  double d[kRun];
  for (int32_t first = 0; first < count; first += kRun) {
    const int32_t length = count - first < kRun ? count - first : kRun;
    double* run = z + 2 * first;
    Magnitude(run, d, length);
    for (int32_t j = 0; j < length; ++j) d[j] = d[j] != 0.0 ? d[j] : 1.0;
    for (int32_t j = 0; j < length; ++j) {
      run[2 * j] /= d[j];
      run[2 * j + 1] /= d[j];
    }
  }
}

}  // namespace

extern const ElementwiseKernel kElementwiseKernel = {ExpArray, LogArray, MulConjugate, Magnitude,
                                                     UnitMagnitude};

}  // namespace BS_FFT_KERNEL_NAMESPACE
}  // namespace dsp
