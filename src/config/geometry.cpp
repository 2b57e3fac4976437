#include "config/geometry.h"

#include <cmath>

#include "dsp/elementary.h"

namespace {

// The longest lag between the outer microphones that is still computed exactly. Anything
// longer needs gigabytes of storage, which the storage budget refuses anyway.
constexpr int64_t kMaxTotalLagCap = int64_t{1} << 28;

}  // namespace

int32_t MaxLagFor(int32_t sampleRate, double micDistance, int32_t numMics) {
  const double lag = std::ceil(static_cast<double>(sampleRate) * micDistance / kSpeedOfSound);
  if (!(lag > 0.0)) return 0;  // negative, zero or NaN
  const int64_t spans = numMics > 1 ? numMics - 1 : 1;
  const double cap = static_cast<double>(kMaxTotalLagCap / spans);
  return static_cast<int32_t>(lag < cap ? lag : cap);
}

double EntropyConstantFor(int32_t numMics) {
  double base = 6.283185307179586;
  double power = 1.0;
  for (uint32_t bits = numMics > 0 ? static_cast<uint32_t>(numMics) : 0u; bits != 0; bits >>= 1) {
    if (bits & 1u) power *= base;
    base *= base;
  }
  return power * 0.25;
}

void RecomputeGeometry(Settings& s) {
  s.outerPair[0] = 0;
  s.outerPair[1] = s.numMics - 1;
  s.maxLag = MaxLagFor(s.sampleRate, s.micDistance, s.numMics);
  s.maxTotalLag = s.maxLag * (s.numMics - 1);
  s.historyLength = 2 * s.maxTotalLag + 1;
  s.lagCount = 2 * s.maxLag + 1;
  s.pairCount = s.numMics * (s.numMics - 1) / 2;
  s.entropyOrder = (2 - s.numMics) / 2;
  s.entropyConstant = EntropyConstantFor(s.numMics);
}

uint8_t FrameSizeTest(int32_t hostBufferLength, int32_t blockLength) {
  if (hostBufferLength <= 0) return 1;  // no power of two; ln would be undefined
  const double x = dsp::Log(static_cast<double>(hostBufferLength)) / dsp::Log(2.0);
  const double n = std::trunc(x);
  if (std::fabs(x - n) >= 1e-10) return 1;
  return blockLength > hostBufferLength ? 1 : 0;
}

int32_t FramesPerBuffer(int32_t hostBufferLength, int32_t blockLength) {
  if (hostBufferLength <= 0 || blockLength <= 0) return 0;
  return hostBufferLength / blockLength;
}
