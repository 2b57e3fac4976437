// The tables of the transforms: unit-circle values, the complex plans and the split step's
// factors. They are the same for every kernel.
#include "dsp/fft_tables.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>

namespace dsp {

void UnitCircle(int64_t j, int64_t n, double* cosine, double* sine) {
  // Reduce exactly to an angle of at most pi/4 so that the library functions see small
  // arguments, then rotate back by whole quarter turns.
  j &= n - 1;
  const int64_t scaled = 4 * j;  // the angle in units of (pi/2) / n
  const int64_t quadrant = scaled / n;
  int64_t rest = scaled - quadrant * n;  // 0 <= rest < n
  const bool mirrored = 2 * rest > n;
  if (mirrored) rest = n - rest;
  const double angle = (std::numbers::pi / 2) * static_cast<double>(rest) / static_cast<double>(n);
  double c = std::cos(angle);
  double s = std::sin(angle);
  if (mirrored) std::swap(c, s);
  for (int64_t q = 0; q < quadrant; ++q) {  // multiply by i per quarter turn
    const double t = c;
    c = -s;
    s = t;
  }
  *cosine = c;
  *sine = s;
}

namespace {

constexpr int64_t RoundUp64(int64_t bytes) { return (bytes + 63) / 64 * 64; }

int32_t FirstRadix(int32_t order) {
  if (order <= 1) return order == 0 ? 1 : 2;
  return order % 2 == 1 ? 8 : 4;
}

int32_t RadixBits(int32_t radix) { return radix == 8 ? 3 : radix == 4 ? 2 : radix == 2 ? 1 : 0; }

// Doubles of twiddle table for all radix-4 stages: 12 per pair of butterflies, i.e. 6 per
// quarter span, summed over the stages. The first radix-4 stage combines sub-transforms of the
// first stage's length.
int64_t TwiddleDoubles(int32_t order) {
  const int64_t points = int64_t{1} << order;
  int64_t total = 0;
  for (int64_t quarter = FirstRadix(order); 4 * quarter <= points; quarter *= 4) {
    total += 6 * quarter;
  }
  return total;
}

int64_t GroupCount(int32_t order) { return (int64_t{1} << order) / FirstRadix(order); }

int64_t ReverseBits(int64_t value, int32_t bits) {
  int64_t r = 0;
  for (int32_t bit = 0; bit < bits; ++bit) r |= ((value >> bit) & 1) << (bits - 1 - bit);
  return r;
}

int64_t GroupTableBytes(int32_t order) {
  return RoundUp64(GroupCount(order) * static_cast<int64_t>(sizeof(int32_t)));
}

}  // namespace

int64_t ComplexPlanTableBytes(int32_t order) {
  return GroupTableBytes(order) +
         RoundUp64(TwiddleDoubles(order) * static_cast<int64_t>(sizeof(double)));
}

void BuildComplexPlan(ComplexPlan& plan, int32_t order, unsigned char* tables) {
  plan.order = order;
  plan.points = int32_t{1} << order;
  plan.firstRadix = FirstRadix(order);

  const int64_t groups = GroupCount(order);
  const int32_t groupBits = order - RadixBits(plan.firstRadix);
  auto* groupReversed = reinterpret_cast<int32_t*>(tables);
  for (int64_t g = 0; g < groups; ++g) {
    groupReversed[g] = static_cast<int32_t>(ReverseBits(g, groupBits));
  }
  plan.groupReversed = groupReversed;

  // Per stage of quarter span L and per pair of butterflies j, j + 1: the factors for the
  // inputs at j + L (w^2j), j + 2L (w^j) and j + 3L (w^3j), w = exp(-2 pi i / 4L), each as
  // (re j, re j+1, im j, im j+1).
  auto* twiddles = reinterpret_cast<double*>(tables + GroupTableBytes(order));
  plan.stageTwiddles = twiddles;
  double* out = twiddles;
  for (int64_t quarter = plan.firstRadix; 4 * quarter <= plan.points; quarter *= 4) {
    for (int64_t j = 0; j < quarter; j += 2) {
      const int64_t multiples[3] = {2, 1, 3};
      for (int64_t m : multiples) {
        for (int64_t lane = 0; lane < 2; ++lane) {
          double c, s;
          UnitCircle(m * (j + lane), 4 * quarter, &c, &s);
          out[lane] = c;
          out[2 + lane] = -s;
        }
        out += 4;
      }
    }
  }
}

// The table holds, for k = 0 .. N/4 - 1 with w = exp(-2 pi i / N), the forward factors
// (sf / 2) w^k and the inverse factors si conj(w^k), in blocks of eight doubles per pair of bins
// k = 2p, 2p + 1: (re fwd 2p, re fwd 2p+1, im fwd .., im fwd .., re inv .., re inv .., im inv ..,
// im inv ..), so that two neighbouring bins load as pairs. Bin 0 needs no factor; its places
// hold sf (re fwd) and si (re inv) instead.
namespace {

constexpr int kPairBlock = 8;

int64_t SplitPairs(int32_t order) {
  const int64_t quarter = (int64_t{1} << order) / 4;
  return quarter / 2 > 0 ? quarter / 2 : 1;
}

}  // namespace

int64_t SplitTableBytes(int32_t order) {
  if (order < 2) return 0;
  const int64_t bytes = SplitPairs(order) * kPairBlock * static_cast<int64_t>(sizeof(double));
  return (bytes + 63) / 64 * 64;
}

void BuildSplitTable(int32_t order, double forwardScale, double inverseScale, double* table) {
  if (order < 2) return;
  const int64_t n = int64_t{1} << order;
  for (int64_t k = 0; k < 2 * SplitPairs(order); ++k) {
    double c = 0.0, s = 0.0;
    if (k > 0) UnitCircle(k, n, &c, &s);
    double* entry = table + kPairBlock * (k >> 1) + (k & 1);
    entry[0] = k > 0 ? 0.5 * forwardScale * c : forwardScale;
    entry[2] = -0.5 * forwardScale * s;
    entry[4] = k > 0 ? inverseScale * c : inverseScale;
    entry[6] = inverseScale * s;
  }
}

}  // namespace dsp
