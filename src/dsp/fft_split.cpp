#include "dsp/fft_split.h"

#include "dsp/fft_kernel.h"

namespace dsp {

// The table holds, for k = 0 .. N/4 with w = exp(-2 pi i / N):
//   (sf / 2) w^k and si conj(w^k), as re, im, re, im.
// Entry 0 instead holds sf and si (for the DC and Nyquist values, and the middle bin).
namespace {
constexpr int kEntry = 4;
}

int64_t SplitTableBytes(int32_t order) {
  if (order < 2) return 0;
  const int64_t quarter = (int64_t{1} << order) / 4;
  const int64_t bytes = (quarter + 1) * kEntry * static_cast<int64_t>(sizeof(double));
  return (bytes + 63) / 64 * 64;
}

void BuildSplitTable(int32_t order, double forwardScale, double inverseScale, double* table) {
  if (order < 2) return;
  const int64_t n = int64_t{1} << order;
  table[0] = forwardScale;
  table[1] = inverseScale;
  table[2] = 0.0;
  table[3] = 0.0;
  for (int64_t k = 1; k <= n / 4; ++k) {
    double c, s;
    UnitCircle(k, n, &c, &s);
    double* entry = table + kEntry * k;
    entry[0] = 0.5 * forwardScale * c;
    entry[1] = -0.5 * forwardScale * s;
    entry[2] = inverseScale * c;
    entry[3] = inverseScale * s;
  }
}

namespace {
// Places of Re Z[k] and Im Z[k] in pair-blocked layout.
inline int32_t RePlace(int32_t k) { return 4 * (k >> 1) + (k & 1); }
inline int32_t ImPlace(int32_t k) { return RePlace(k) + 2; }
}  // namespace

// Bins k and half - k come from the same two values a = Z[k] and b = Z[half - k]: with
// S = a + conj b, D = a - conj b and T = (sf/2) w^k D,
//   X[k] = (sf/2) S - iT and X[half - k] = conj((sf/2) S) - i conj T.
// X[k] goes to the packed places 2k - 1, 2k. Working upwards in k from the pair-blocked Z
// overwrites only values already used, except, on the upper side, Im Z[half - k - 1], which
// is carried over to the next step.
void SplitForward(double* data, int32_t half, const double* table) {
  const double sf = table[0];
  const double h = 0.5 * sf;
  const int32_t n = 2 * half;
  const double z0r = data[0], z0i = data[2];
  double carried = data[ImPlace(half - 1)];  // n - 1, about to take the Nyquist value
  data[0] = sf * (z0r + z0i);
  data[n - 1] = sf * (z0r - z0i);
  for (int32_t k = 1; 2 * k < half; ++k) {
    const int32_t u = half - k;
    const double ar = data[RePlace(k)], ai = data[ImPlace(k)];
    const double br = data[RePlace(u)], bi = carried;
    carried = data[ImPlace(u - 1)];
    const double* w = table + kEntry * k;
    const double sr = ar + br, si = ai - bi;
    const double dr = ar - br, di = ai + bi;
    const double tr = dr * w[0] - di * w[1];
    const double ti = dr * w[1] + di * w[0];
    data[2 * k - 1] = h * sr + ti;
    data[2 * k] = h * si - tr;
    data[2 * u - 1] = h * sr - ti;
    data[2 * u] = -h * si - tr;
  }
  // The middle bin pairs with itself: X[half / 2] = conj Z[half / 2].
  const double mr = data[RePlace(half / 2)];
  data[half - 1] = sf * mr;
  data[half] = -sf * carried;
}

// The reverse, with S = X[k] + conj X[half - k], D = X[k] - conj X[half - k] and
// U = si conj(w^k) D: Z'[k] = si S + iU, Z'[half - k] = conj(si S) + i conj U, where the
// inverse complex DFT of Z' is N z. Z'[k] goes one position after X[k], so the ascending
// loop carries Re X[k + 1] over.
void SplitInverse(const double* src, double* dst, int32_t half, const double* table) {
  const double si = table[1];
  const int32_t n = 2 * half;
  const double x0 = src[0], xh = src[n - 1];
  double carried = src[1];  // Re X[1]
  dst[0] = si * (x0 + xh);
  dst[1] = si * (x0 - xh);
  for (int32_t k = 1; 2 * k < half; ++k) {
    const int32_t upper = n - 2 * k;
    const double ar = carried, ai = src[2 * k];
    const double br = src[upper - 1], bi = src[upper];
    carried = src[2 * k + 1];
    const double* w = table + kEntry * k;
    const double sr = ar + br, sim = ai - bi;
    const double dr = ar - br, di = ai + bi;
    const double ur = dr * w[2] - di * w[3];
    const double ui = dr * w[3] + di * w[2];
    dst[2 * k] = si * sr - ui;
    dst[2 * k + 1] = si * sim + ur;
    dst[upper] = si * sr + ui;
    dst[upper + 1] = -si * sim + ur;
  }
  // The middle bin: Z'[half / 2] = 2 si conj X[half / 2].
  const double mi = src[half];
  dst[half] = 2 * si * carried;
  dst[half + 1] = -2 * si * mi;
}

}  // namespace dsp
