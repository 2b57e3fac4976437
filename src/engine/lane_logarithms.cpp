// dsp::Log on several arguments at once: its operations, in its order, on a vector of lanes, so
// that every lane rounds exactly as the scalar function does. Arguments off its main path (not
// a positive normal finite number) are handed to dsp::Log itself.
#include "engine/lane_logarithms.h"

#include <cstring>

#include "dsp/elementary.h"

namespace BS_LAG_KERNEL_NAMESPACE {
namespace {

#if !BS_LAG_SCALAR
constexpr int32_t kLanes = 8;
typedef double Doubles __attribute__((vector_size(8 * kLanes)));
typedef int64_t Integers __attribute__((vector_size(8 * kLanes)));

// The constants of dsp::Log.
constexpr double kLn2High = 6.93147180369123816490e-01;
constexpr double kLn2Low = 1.90821492927058770002e-10;
constexpr double kLogTerms[] = {2.0 / 3.0,  2.0 / 5.0,  2.0 / 7.0,  2.0 / 9.0,
                                2.0 / 11.0, 2.0 / 13.0, 2.0 / 15.0, 2.0 / 17.0,
                                2.0 / 19.0, 2.0 / 21.0, 2.0 / 23.0};

// kLanes logarithms; false when some lane is off the main path (its result is then meaningless).
bool LogLanes(const double* x, double* result) {
  Integers bits;
  std::memcpy(&bits, x, sizeof bits);
  // Sign clear and a biased exponent of 1 .. 2046: positive, normal and finite.
  const Integers exponentField = bits >> 52;
  const Integers off = (exponentField < 1) | (exponentField > 2046);
  // x = 2^e m with m in [sqrt(1/2), sqrt(2)); e is kept biased by 1024 until it is converted.
  Integers biased = exponentField + 1;
  Doubles m;
  const Integers mantissa = (bits & 0x000FFFFFFFFFFFFFLL) | 0x3FF0000000000000LL;
  std::memcpy(&m, &mantissa, sizeof m);
  const Integers high = m > 1.4142135623730951;
  m = high != 0 ? m * 0.5 : m;
  biased -= high;
  // The exponent as a double, exactly: 2^52 + biased is a double whose low bits are biased.
  const Integers shifted = biased | 0x4330000000000000LL;
  Doubles ed;
  std::memcpy(&ed, &shifted, sizeof ed);
  ed -= 4503599627371520.0;  // 2^52 + 1024
  const Doubles f = m - 1.0;
  const Doubles s = f / (2.0 + f);
  const Doubles z = s * s;
  Doubles r = Doubles{} + kLogTerms[10];
  for (int k = 9; k >= 0; --k) r = kLogTerms[k] + z * r;
  r *= z;
  const Doubles halfSquare = 0.5 * f * f;
  const Doubles value = ed * kLn2High - ((halfSquare - (s * (halfSquare + r) + ed * kLn2Low)) - f);
  std::memcpy(result, &value, sizeof value);
  bool anyOff = false;
  for (int32_t b = 0; b < kLanes; ++b) anyOff |= off[b] != 0;
  return !anyOff;
}
#endif

}  // namespace

void LaneLogarithms(const double* x, int32_t count, double* result) {
#if BS_LAG_SCALAR
  for (int32_t i = 0; i < count; ++i) result[i] = dsp::Log(x[i]);
#else
  for (int32_t i = 0; i < count; i += kLanes) {
    // The ragged end is padded with ones, an ordinary argument.
    alignas(64) double in[kLanes];
    alignas(64) double out[kLanes];
    const int32_t n = count - i < kLanes ? count - i : kLanes;
    for (int32_t b = 0; b < kLanes; ++b) in[b] = b < n ? x[i + b] : 1.0;
    if (!LogLanes(in, out)) {
      for (int32_t b = 0; b < n; ++b) {
        const double v = in[b];
        if (!(v >= 2.2250738585072014e-308 && v <= 1.7976931348623157e308)) out[b] = dsp::Log(v);
      }
    }
    for (int32_t b = 0; b < n; ++b) result[i + b] = out[b];
  }
#endif
}

}  // namespace BS_LAG_KERNEL_NAMESPACE
