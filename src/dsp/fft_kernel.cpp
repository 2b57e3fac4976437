#include "dsp/fft_kernel.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace dsp {

void UnitCircle(int64_t j, int64_t n, double* cosine, double* sine) {
  // Reduce exactly to an angle of at most pi/4 so that the library functions see small
  // arguments, then rotate back by whole quarter turns.
  j &= n - 1;
  const int64_t scaled = 4 * j;                 // the angle in units of (pi/2) / n
  const int64_t quadrant = scaled / n;
  int64_t rest = scaled - quadrant * n;         // 0 <= rest < n
  const bool mirrored = 2 * rest > n;
  if (mirrored) rest = n - rest;
  const double angle = (std::numbers::pi / 2) * static_cast<double>(rest) / static_cast<double>(n);
  double c = std::cos(angle);
  double s = std::sin(angle);
  if (mirrored) std::swap(c, s);
  for (int64_t q = 0; q < quadrant; ++q) {      // multiply by i per quarter turn
    const double t = c;
    c = -s;
    s = t;
  }
  *cosine = c;
  *sine = s;
}

int64_t ComplexPlanTableBytes(int32_t order) {
  const int64_t points = int64_t{1} << order;
  const int64_t bytes = (points / 2) * 2 * static_cast<int64_t>(sizeof(double));
  return (bytes + 63) / 64 * 64;
}

int64_t ComplexPlanWorkBytes(int32_t) { return 0; }

void BuildComplexPlan(ComplexPlan& plan, int32_t order, double* tables) {
  plan.order = order;
  plan.points = int32_t{1} << order;
  const int64_t half = plan.points / 2;
  for (int64_t j = 0; j < half; ++j) {
    double c, s;
    UnitCircle(j, plan.points, &c, &s);
    tables[2 * j] = c;
    tables[2 * j + 1] = -s;
  }
  plan.twiddles = tables;
}

namespace {

void BitReverse(double* data, int32_t points) {
  for (int32_t i = 0, j = 0; i < points; ++i) {
    if (i < j) {
      std::swap(data[2 * i], data[2 * j]);
      std::swap(data[2 * i + 1], data[2 * j + 1]);
    }
    int32_t bit = points >> 1;
    while (bit > 0 && (j & bit) != 0) {
      j ^= bit;
      bit >>= 1;
    }
    j |= bit;
  }
}

template <bool kInverse>
void Radix2(const ComplexPlan& plan, double* data) {
  const int32_t n = plan.points;
  BitReverse(data, n);
  for (int32_t half = 1; half < n; half *= 2) {
    const int32_t stride = n / (2 * half);
    for (int32_t start = 0; start < n; start += 2 * half) {
      for (int32_t k = 0; k < half; ++k) {
        const double wr = plan.twiddles[2 * k * stride];
        const double wi = kInverse ? -plan.twiddles[2 * k * stride + 1]
                                   : plan.twiddles[2 * k * stride + 1];
        double* a = data + 2 * (start + k);
        double* b = a + 2 * half;
        const double br = b[0] * wr - b[1] * wi;
        const double bi = b[0] * wi + b[1] * wr;
        b[0] = a[0] - br;
        b[1] = a[1] - bi;
        a[0] += br;
        a[1] += bi;
      }
    }
  }
}

}  // namespace

void ComplexTransformForward(const ComplexPlan& plan, double* data, double*) {
  Radix2<false>(plan, data);
}

void ComplexTransformInverse(const ComplexPlan& plan, double* data, double*) {
  Radix2<true>(plan, data);
}

}  // namespace dsp
