// The tables of the transforms: unit-circle values, the complex plans and the split step's
// factors. They are the same for every kernel.
#include "dsp/fft_tables.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>

#include "dsp/elementary.h"

namespace dsp {

void UnitCircle(int64_t j, int64_t n, double* cosine, double* sine) {
  // Reduce exactly to an angle of at most pi/4 so that the sine and cosine see small
  // arguments, then rotate back by whole quarter turns.
  j &= n - 1;
  const int64_t scaled = 4 * j;  // the angle in units of (pi/2) / n
  const int64_t quadrant = scaled / n;
  int64_t rest = scaled - quadrant * n;  // 0 <= rest < n
  const bool mirrored = 2 * rest > n;
  if (mirrored) rest = n - rest;
  const double angle = (std::numbers::pi / 2) * static_cast<double>(rest) / static_cast<double>(n);
  double c = Cos(angle);
  double s = Sin(angle);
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

int64_t TwiddleDoubles(int32_t order) {
  const int64_t points = int64_t{1} << order;
  int64_t total = 0;
  for (int64_t ns = 4; 4 * ns <= points; ns *= 4) total += 6 * ns;  // radix-4 passes, Ns > 1
  if (order % 2 == 1) total += points;                                // radix-2 pass
  return total;
}

}  // namespace

int64_t ComplexPlanTableBytes(int32_t order) {
  return RoundUp64(TwiddleDoubles(order) * static_cast<int64_t>(sizeof(double)));
}

void BuildComplexPlan(ComplexPlan& plan, int32_t order, unsigned char* tables) {
  plan.order = order;
  plan.points = int32_t{1} << order;
  plan.radix4Passes = order / 2;
  plan.radix2Pass = order % 2;
  auto* out = reinterpret_cast<double*>(tables);
  plan.twiddles = out;
  for (int64_t ns = 4; 4 * ns <= plan.points; ns *= 4) {
    for (int64_t r = 1; r <= 3; ++r) {
      for (int64_t k = 0; k < ns; ++k) {
        double c, s;
        UnitCircle(r * k, 4 * ns, &c, &s);
        *out++ = c;
        *out++ = -s;
      }
    }
  }
  if (plan.radix2Pass != 0) {
    for (int64_t k = 0; k < plan.points / 2; ++k) {
      double c, s;
      UnitCircle(k, plan.points, &c, &s);
      *out++ = c;
      *out++ = -s;
    }
  }
}

int64_t SplitTableBytes(int32_t order) {
  if (order < 2) return 0;
  const int64_t points = int64_t{1} << (order - 1);
  return RoundUp64((2 + 4 * (points / 2 + 1)) * static_cast<int64_t>(sizeof(double)));
}

void BuildSplitTable(int32_t order, double forwardScale, double inverseScale, double* table) {
  if (order < 2) return;
  const int64_t n = int64_t{1} << order;
  const int32_t points = static_cast<int32_t>(n / 2);
  table[0] = forwardScale;
  table[1] = inverseScale;
  double* forward = table + 2;
  double* inverse = table + 2 + 2 * (points / 2 + 1);
  for (int64_t k = 0; k <= points / 2; ++k) {
    double c, s;
    UnitCircle(k, n, &c, &s);
    forward[2 * k] = 0.5 * forwardScale * c;
    forward[2 * k + 1] = -0.5 * forwardScale * s;
    inverse[2 * k] = inverseScale * c;
    inverse[2 * k + 1] = inverseScale * s;
  }
}

}  // namespace dsp
