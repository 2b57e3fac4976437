// Checks over whole arrays as integer steps without an early exit, so that their loops run as
// vector code.
#pragma once

#include <bit>
#include <cstdint>

// A NaN or an infinity sets the sign bit of the result, any other value leaves it clear: exactly
// those have every exponent bit set, so one more in the exponent field carries into it. Ored
// over an array, the sign bit says whether any value is not finite.
inline uint64_t NonFiniteBit(double x) {
  constexpr uint64_t kExponentMask = 0x7FF0000000000000ULL;
  constexpr uint64_t kExponentOne = 0x0010000000000000ULL;
  return (std::bit_cast<uint64_t>(x) & kExponentMask) + kExponentOne;
}

// True when some value is NaN or infinite.
inline bool AnyNonFinite(const double* x, int32_t count) {
  uint64_t flag = 0;
  for (int32_t i = 0; i < count; ++i) flag |= NonFiniteBit(x[i]);
  return (flag >> 63) != 0;
}

// True when some value is +0 or -0: only a magnitude of 0, less one, wraps into the sign bit.
inline bool AnyZero(const double* x, int32_t count) {
  constexpr uint64_t kMagnitudeMask = 0x7FFFFFFFFFFFFFFFULL;
  uint64_t flag = 0;
  for (int32_t i = 0; i < count; ++i) flag |= (std::bit_cast<uint64_t>(x[i]) & kMagnitudeMask) - 1;
  return (flag >> 63) != 0;
}
