#include "engine/block_gather.h"

#include <cstddef>

#include "engine/method_dispatch.h"
#include "engine/value_checks.h"

namespace {

// dst := src (n values), the values' NonFiniteBit ored into the result.
uint64_t CopyChecking(const double* src, double* dst, int32_t n) {
  uint64_t flag = 0;
  for (int32_t i = 0; i < n; ++i) {
    dst[i] = src[i];
    flag |= NonFiniteBit(src[i]);
  }
  return flag;
}

// As CopyChecking, also summing the squares into *energy. The activity test compares the sum
// with thresholds, so it is added in sample order with one accumulator: any other order could
// round a block at a threshold to the other side. The sum's chain of additions sets the pace;
// the copy and the check ride along in its shadow.
uint64_t CopyCheckingWithEnergy(const double* src, double* dst, int32_t n, double* energy) {
  uint64_t flag = 0;
  double sum = 0.0;
  for (int32_t i = 0; i < n; ++i) {
    const double v = src[i];
    dst[i] = v;
    flag |= NonFiniteBit(v);
    sum += v * v;
  }
  *energy = sum;
  return flag;
}

}  // namespace

GatheredBlock GatherBlock(EffectState& e, QVPin** inputs, int32_t g) {
  const Settings& s = e.settings;
  const int32_t n = s.blockLength;
  GatheredBlock block{true, 0.0};
  uint64_t flag = 0;
  for (int32_t m = 0; m < s.numMics; ++m) {
    if (!ReadsMicrophone(e, m)) continue;
    const double* src = s.ioStructure != 0
                            ? inputs[0]->samples + static_cast<size_t>(m) * s.hostBufferLength
                            : inputs[m]->samples;
    src += static_cast<size_t>(g) * n;
    double* dst = e.storage.channelBuffer[m] + s.historyLength;
    flag |= m == 0 ? CopyCheckingWithEnergy(src, dst, n, &block.energy)
                   : CopyChecking(src, dst, n);
  }
  block.finite = (flag >> 63) == 0;
  return block;
}
