// The split step between a real transform of N points and the complex transform of N/2 points
// that computes it, compiled with the kernel (see fft_kernel.cpp).
#include "dsp/fft_split.h"

namespace dsp {
namespace BS_FFT_KERNEL_NAMESPACE {

namespace {

constexpr int kPairBlock = 8;

inline const double* Factor(const double* table, int32_t k) {
  return table + kPairBlock * (k >> 1) + (k & 1);
}
inline double ForwardRe(const double* table, int32_t k) { return Factor(table, k)[0]; }
inline double ForwardIm(const double* table, int32_t k) { return Factor(table, k)[2]; }
inline double InverseRe(const double* table, int32_t k) { return Factor(table, k)[4]; }
inline double InverseIm(const double* table, int32_t k) { return Factor(table, k)[6]; }

// Places of Re Z[k] and Im Z[k] in pair-blocked layout.
inline int32_t RePlace(int32_t k) { return 4 * (k >> 1) + (k & 1); }
inline int32_t ImPlace(int32_t k) { return RePlace(k) + 2; }

}  // namespace

// Bins k and half - k come from the same two values a = Z[k] and b = Z[half - k]: with
// S = a + conj b, D = a - conj b and T = (sf/2) w^k D,
//   X[k] = (sf/2) S - iT and X[half - k] = conj((sf/2) S) - i conj T.
// X[k] goes to the packed places 2k - 1, 2k. Working upwards in k from the pair-blocked Z
// overwrites only values already used, except, on the upper side, Im Z[u - 1] for the step
// that ends at u, which is carried over. Bins 2p and 2p + 1 (with half - 2p, half - 2p - 1)
// share one step so that the two lanes run as SSE2 arithmetic.
void SplitForward(double* data, int32_t half, const double* table) {
  const double sf = ForwardRe(table, 0);
  const double h = 0.5 * sf;
  const int32_t n = 2 * half;
  const double z0r = data[0], z0i = data[2];
  double carried = data[ImPlace(half - 1)];  // n - 1, about to take the Nyquist value
  data[0] = sf * (z0r + z0i);
  data[n - 1] = sf * (z0r - z0i);
  if (half >= 4) {
    // Bin 1 (with half - 1) alone, since bin 0 took the first block.
    const int32_t u = half - 1;
    const double ar = data[RePlace(1)], ai = data[ImPlace(1)];
    const double br = data[RePlace(u)], bi = carried;
    carried = data[ImPlace(u - 1)];
    const double wr = ForwardRe(table, 1), wi = ForwardIm(table, 1);
    const double sr = ar + br, si = ai - bi, dr = ar - br, di = ai + bi;
    const double tr = dr * wr - di * wi, ti = dr * wi + di * wr;
    data[1] = h * sr + ti;
    data[2] = h * si - tr;
    data[2 * u - 1] = h * sr - ti;
    data[2 * u] = -h * si - tr;
  }
  for (int32_t p = 1; 4 * p < half; ++p) {
    const int32_t base = n - 4 * p;  // Re Z[half - 2p]
    double ar[2], ai[2], br[2], bi[2];
    ar[0] = data[4 * p];
    ar[1] = data[4 * p + 1];
    ai[0] = data[4 * p + 2];
    ai[1] = data[4 * p + 3];
    br[0] = data[base];
    br[1] = data[base - 3];
    bi[0] = carried;
    bi[1] = data[base - 1];
    carried = data[base - 2];
    const double* w = table + kPairBlock * p;
    double xr[2], xi[2], yr[2], yi[2];
    for (int l = 0; l < 2; ++l) {
      const double sr = ar[l] + br[l], si = ai[l] - bi[l];
      const double dr = ar[l] - br[l], di = ai[l] + bi[l];
      const double tr = dr * w[l] - di * w[2 + l];
      const double ti = dr * w[2 + l] + di * w[l];
      xr[l] = h * sr + ti;
      xi[l] = h * si - tr;
      yr[l] = h * sr - ti;
      yi[l] = -h * si - tr;
    }
    data[4 * p - 1] = xr[0];
    data[4 * p] = xi[0];
    data[4 * p + 1] = xr[1];
    data[4 * p + 2] = xi[1];
    data[base - 1] = yr[0];
    data[base] = yi[0];
    data[base - 3] = yr[1];
    data[base - 2] = yi[1];
  }
  // The middle bin pairs with itself: X[half / 2] = conj Z[half / 2].
  const double mr = data[RePlace(half / 2)];
  data[half - 1] = sf * mr;
  data[half] = -sf * carried;
}

// The reverse, with S = X[k] + conj X[half - k], D = X[k] - conj X[half - k] and
// U = si conj(w^k) D: Z'[k] = si S + iU, Z'[half - k] = conj(si S) + i conj U, where the
// inverse complex DFT of Z' is N z. Z'[k] goes one place after X[k], so the ascending loop
// carries Re X[k + 1] over when src is dst. Bins 2p, 2p + 1 share one step, as above.
void SplitInverse(const double* src, double* dst, int32_t half, const double* table) {
  const double si = InverseRe(table, 0);
  const int32_t n = 2 * half;
  const double x0 = src[0], xh = src[n - 1];
  double carried = src[1];  // Re X[1]
  dst[0] = si * (x0 + xh);
  dst[1] = si * (x0 - xh);
  if (half >= 4) {
    const int32_t u = half - 1;
    const double ar = carried, ai = src[2];
    const double br = src[2 * u - 1], bi = src[2 * u];
    carried = src[3];
    const double wr = InverseRe(table, 1), wi = InverseIm(table, 1);
    const double sr = ar + br, sim = ai - bi, dr = ar - br, di = ai + bi;
    const double ur = dr * wr - di * wi, ui = dr * wi + di * wr;
    dst[2] = si * sr - ui;
    dst[3] = si * sim + ur;
    dst[2 * u] = si * sr + ui;
    dst[2 * u + 1] = -si * sim + ur;
  }
  for (int32_t p = 1; 4 * p < half; ++p) {
    const int32_t base = n - 4 * p;  // Im X[half - 2p]
    double ar[2], ai[2], br[2], bi[2];
    ar[0] = carried;
    ai[0] = src[4 * p];
    ar[1] = src[4 * p + 1];
    ai[1] = src[4 * p + 2];
    carried = src[4 * p + 3];
    br[0] = src[base - 1];
    bi[0] = src[base];
    br[1] = src[base - 3];
    bi[1] = src[base - 2];
    const double* w = table + kPairBlock * p;
    double zr[2], zi[2], vr[2], vi[2];
    for (int l = 0; l < 2; ++l) {
      const double sr = ar[l] + br[l], sim = ai[l] - bi[l];
      const double dr = ar[l] - br[l], di = ai[l] + bi[l];
      const double ur = dr * w[4 + l] - di * w[6 + l];
      const double ui = dr * w[6 + l] + di * w[4 + l];
      zr[l] = si * sr - ui;
      zi[l] = si * sim + ur;
      vr[l] = si * sr + ui;
      vi[l] = -si * sim + ur;
    }
    dst[4 * p] = zr[0];
    dst[4 * p + 1] = zi[0];
    dst[4 * p + 2] = zr[1];
    dst[4 * p + 3] = zi[1];
    dst[base] = vr[0];
    dst[base + 1] = vi[0];
    dst[base - 2] = vr[1];
    dst[base - 1] = vi[1];
  }
  // The middle bin: Z'[half / 2] = 2 si conj X[half / 2].
  const double mi = src[half];
  dst[half] = 2 * si * carried;
  dst[half + 1] = -2 * si * mi;
}

}  // namespace BS_FFT_KERNEL_NAMESPACE
}  // namespace dsp
