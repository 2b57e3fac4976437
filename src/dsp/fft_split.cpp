#include "dsp/fft_split.h"

#include "dsp/fft_kernel.h"

namespace dsp {

// The table holds w[k] = exp(-2 pi i k / N) for k = 0 .. N/4, interleaved.
int64_t SplitTableBytes(int32_t order) {
  if (order < 2) return 0;
  const int64_t quarter = (int64_t{1} << order) / 4;
  const int64_t bytes = (quarter + 1) * 2 * static_cast<int64_t>(sizeof(double));
  return (bytes + 63) / 64 * 64;
}

void BuildSplitTable(int32_t order, double* table) {
  if (order < 2) return;
  const int64_t n = int64_t{1} << order;
  for (int64_t k = 0; k <= n / 4; ++k) {
    double c, s;
    UnitCircle(k, n, &c, &s);
    table[2 * k] = c;
    table[2 * k + 1] = -s;
  }
}

void SplitForward(double* data, int32_t half, const double* table) {
  const double z0r = data[0];
  const double z0i = data[1];
  data[0] = z0r + z0i;
  data[1] = z0r - z0i;
  // Bins k and half - k come from the same two values Z[k] and Z[half - k]:
  // X[k] = E - iT and X[half - k] = conj E - i conj T, with E = (Z[k] + conj Z[half - k]) / 2
  // and T = w^k (Z[k] - conj Z[half - k]) / 2.
  for (int32_t k = 1; 2 * k <= half; ++k) {
    double* a = data + 2 * k;
    double* b = data + 2 * (half - k);
    const double sr = a[0] + b[0], si = a[1] - b[1];
    const double dr = a[0] - b[0], di = a[1] + b[1];
    const double wr = 0.5 * table[2 * k], wi = 0.5 * table[2 * k + 1];
    const double tr = dr * wr - di * wi;
    const double ti = dr * wi + di * wr;
    const double er = 0.5 * sr, ei = 0.5 * si;
    b[0] = er - ti;
    b[1] = -ei - tr;
    a[0] = er + ti;
    a[1] = ei - tr;
  }
}

void SplitInverse(double* data, int32_t half, const double* table) {
  const double x0 = data[0];
  const double xh = data[1];
  data[0] = x0 + xh;
  data[1] = x0 - xh;
  // With S = X[k] + conj X[half - k], D = X[k] - conj X[half - k] and U = conj(w^k) D:
  // 2 Z[k] = S + iU and 2 Z[half - k] = conj S + i conj U.
  for (int32_t k = 1; 2 * k <= half; ++k) {
    double* a = data + 2 * k;
    double* b = data + 2 * (half - k);
    const double sr = a[0] + b[0], si = a[1] - b[1];
    const double dr = a[0] - b[0], di = a[1] + b[1];
    const double wr = table[2 * k], wi = -table[2 * k + 1];
    const double ur = dr * wr - di * wi;
    const double ui = dr * wi + di * wr;
    b[0] = sr + ui;
    b[1] = -si + ur;
    a[0] = sr - ui;
    a[1] = si + ur;
  }
}

}  // namespace dsp
