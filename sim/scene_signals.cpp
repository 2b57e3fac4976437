/*
 * Builds one whole period of a source signal in memory and scales it to unit mean power. Noise and
 * speech start as Gaussian values whose spectrum is multiplied by a gain; speech is then
 * multiplied by a syllable envelope, while a tone is computed sample by sample. Randomness comes
 * from the caller's engine alone, so adding, dropping or reordering a draw changes this signal and
 * whatever is drawn after it.
 */
#include "scene_signals.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "scene_fft.h"

namespace scenes {
namespace {

double NextUniform(std::mt19937& engine) {
  // (0, 1) exclusive at both ends, so that the logarithm below is always finite.
  return (static_cast<double>(engine()) + 0.5) / 4294967296.0;
}

double Uniform(std::mt19937& engine, double low, double high) {
  return low + (high - low) * NextUniform(engine);
}

void NormalisePower(std::vector<double>& x) {
  double power = 0.0;
  for (double v : x) power += v * v;
  power /= static_cast<double>(x.size());
  if (power <= 0.0) return;
  const double gain = 1.0 / std::sqrt(power);
  for (double& v : x) v *= gain;
}

// Gaussian noise whose spectrum is multiplied by shape(frequency in Hz); DC and Nyquist removed.
template <typename Shape>
std::vector<double> ShapedNoise(size_t length, int32_t sampleRate, std::mt19937& engine,
                                Shape shape) {
  std::vector<std::complex<double>> spectrum(length);
  for (auto& v : spectrum) v = NextGaussian(engine);
  FftInPlace(spectrum, false);
  const double binHz = static_cast<double>(sampleRate) / static_cast<double>(length);
  spectrum[0] = 0.0;
  spectrum[length / 2] = 0.0;
  for (size_t k = 1; k < length / 2; ++k) {
    const double gain = shape(static_cast<double>(k) * binHz);
    // Bins k and length - k are conjugates for a real input; giving both the same real gain keeps
    // the inverse transform real, so taking only the real part below loses nothing but rounding.
    spectrum[k] *= gain;
    spectrum[length - k] *= gain;
  }
  // A constant factor left by the two transforms does not matter, because NormalisePower rescales
  // the result.
  FftInPlace(spectrum, true);
  std::vector<double> x(length);
  for (size_t i = 0; i < length; ++i) x[i] = spectrum[i].real();
  return x;
}

// Syllable envelope: raised-cosine bursts of random length and level, with gaps and pauses.
std::vector<double> SyllableEnvelope(size_t length, int32_t sampleRate, std::mt19937& engine) {
  std::vector<double> envelope(length, 0.0);
  const double rate = static_cast<double>(sampleRate);
  size_t t = static_cast<size_t>(Uniform(engine, 0.0, 0.05) * rate);
  int syllablesUntilPause = 4 + static_cast<int>(engine() % 4);
  while (t < length) {
    const size_t duration =
        std::max<size_t>(2, static_cast<size_t>(Uniform(engine, 0.12, 0.30) * rate));
    const double level = Uniform(engine, 0.5, 1.0);
    for (size_t i = 0; i < duration && t + i < length; ++i) {
      const double phase =
          2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(duration);
      envelope[t + i] = level * 0.5 * (1.0 - std::cos(phase));
    }
    t += duration;
    // This value is drawn even when a pause replaces it, so removing the draw would shift the
    // random numbers that follow.
    double gap = Uniform(engine, 0.03, 0.12);
    if (--syllablesUntilPause == 0) {
      gap = Uniform(engine, 0.25, 0.5);
      syllablesUntilPause = 4 + static_cast<int>(engine() % 4);
    }
    t += static_cast<size_t>(gap * rate);
  }
  return envelope;
}

}  // namespace

double NextGaussian(std::mt19937& engine) {
  // Two statements fix which draw is u1; inside one expression the order would be left to the
  // compiler.
  const double u1 = NextUniform(engine);
  const double u2 = NextUniform(engine);
  return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
}

std::vector<double> MakeSourceSignal(SignalKind kind, size_t length, int32_t sampleRate,
                                     size_t sourceIndex, std::mt19937& engine) {
  std::vector<double> x;
  switch (kind) {
    case SignalKind::Noise:
      x = ShapedNoise(length, sampleRate, engine, [](double) { return 1.0; });
      break;
    case SignalKind::Speech: {
      // A high-pass at 200 Hz and a gentle roll-off above 700 Hz, roughly the long-term
      // spectrum of speech.
      x = ShapedNoise(length, sampleRate, engine, [](double f) {
        const double high = (f / 200.0) * (f / 200.0);
        return high / (1.0 + high) / std::sqrt(1.0 + (f / 700.0) * (f / 700.0));
      });
      const std::vector<double> envelope = SyllableEnvelope(length, sampleRate, engine);
      for (size_t i = 0; i < length; ++i) x[i] *= envelope[i];
      break;
    }
    case SignalKind::Tone: {
      const double wanted = 1000.0 + 370.0 * static_cast<double>(sourceIndex);
      const double binHz = static_cast<double>(sampleRate) / static_cast<double>(length);
      const double maxBin = static_cast<double>(length / 2 - 1);
      // At 48000 Hz and 65536 samples a bin is about 0.732 Hz, so 1000 Hz falls at 1365.33 and
      // becomes bin 1365, about 999.76 Hz. The inner maximum keeps the upper limit from falling
      // below the lower one, which std::clamp requires.
      const double bin = std::clamp(std::round(wanted / binHz), 1.0, std::max(1.0, maxBin));
      const double phase = 2.0 * std::numbers::pi * NextUniform(engine);
      x.resize(length);
      for (size_t i = 0; i < length; ++i) {
        // The index is reduced modulo the period first to keep the argument small and exact.
        const double cycle = std::fmod(bin * static_cast<double>(i), static_cast<double>(length));
        x[i] = std::sin(2.0 * std::numbers::pi * cycle / static_cast<double>(length) + phase);
      }
      break;
    }
  }
  // The mean covers the gaps in speech too, so its syllables end up above unit power on average; a
  // sine over whole periods has power 0.5 and gets a gain of about 1.414.
  NormalisePower(x);
  return x;
}

}  // namespace scenes
