#include "measured_delay.h"

#include <algorithm>
#include <complex>
#include <numbers>

#include "scene_fft.h"

namespace scenes {

using Spectrum = std::vector<std::complex<double>>;

// Delay of b behind a in samples, from the peak of their cross-correlation. The integer peak is
// found first, then refined on the band-limited correlation, evaluated at fractional lags from
// the cross-spectrum, by ternary search within one sample of it.
double MeasureDelay(const std::vector<double>& a, const std::vector<double>& b, int maxLag) {
  const size_t n = NextPowerOfTwo(2 * a.size());
  Spectrum fa(n), fb(n);
  std::copy(a.begin(), a.end(), fa.begin());
  std::copy(b.begin(), b.end(), fb.begin());
  FftInPlace(fa, false);
  FftInPlace(fb, false);
  Spectrum cross(n);
  for (size_t k = 0; k < n; ++k) cross[k] = fb[k] * std::conj(fa[k]);

  // The correlation is real, so the positive bins (doubled) and DC carry all of it.
  auto correlationAt = [&](double lag) {
    const std::complex<double> turn =
        std::polar(1.0, 2.0 * std::numbers::pi * lag / static_cast<double>(n));
    std::complex<double> phase = 1.0;
    double sum = cross[0].real();
    for (size_t k = 1; k < n / 2; ++k) {
      phase *= turn;
      sum += 2.0 * (cross[k] * phase).real();
    }
    return sum;
  };

  Spectrum lags = cross;
  FftInPlace(lags, true);
  int best = 0;
  for (int lag = -maxLag; lag <= maxLag; ++lag) {
    const size_t i =
        static_cast<size_t>((lag + static_cast<long long>(n)) % static_cast<long long>(n));
    const size_t j =
        static_cast<size_t>((best + static_cast<long long>(n)) % static_cast<long long>(n));
    if (lags[i].real() > lags[j].real()) best = lag;
  }
  double low = best - 1.0, high = best + 1.0;
  for (int step = 0; step < 30; ++step) {
    const double m1 = low + (high - low) / 3.0, m2 = high - (high - low) / 3.0;
    if (correlationAt(m1) < correlationAt(m2))
      low = m1;
    else
      high = m2;
  }
  return (low + high) / 2.0;
}

}  // namespace scenes
