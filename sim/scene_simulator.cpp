#include "scene_simulator.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <random>

#include "scene_fft.h"
#include "scene_signals.h"

namespace scenes {
namespace {

using Spectrum = std::vector<std::complex<double>>;

// Delay of microphone m behind microphone 0, in samples, for a source at `degrees`.
double DelaySamples(const Scene& scene, int32_t m, double degrees) {
  const double radians = degrees * std::numbers::pi / 180.0;
  return static_cast<double>(m) * scene.spacing * std::sin(radians) / kSpeedOfSound *
         static_cast<double>(scene.sampleRate);
}

// The largest delay across the array, in whole samples, rounded up.
size_t MaxDelaySamples(const Scene& scene) {
  const double spread = static_cast<double>(scene.mics - 1) * std::abs(scene.spacing) /
                        kSpeedOfSound * static_cast<double>(scene.sampleRate);
  return static_cast<size_t>(std::ceil(spread));
}

// Writes into `out` (length spectrum.size()) the real signal whose spectrum is `spectrum`
// delayed by `delay` samples. The Nyquist term is dropped: a fractional delay of it has no
// real-valued meaning, and dropping it for every microphone keeps the channels consistent.
void DelayedSignal(const Spectrum& spectrum, double delay, Spectrum& work,
                   std::vector<double>& out) {
  const size_t n = spectrum.size();
  work.resize(n);
  const double step = -2.0 * std::numbers::pi * delay / static_cast<double>(n);
  for (size_t k = 0; k < n; ++k) {
    const double signedBin =
        k <= n / 2 ? static_cast<double>(k) : static_cast<double>(k) - static_cast<double>(n);
    work[k] = spectrum[k] * std::polar(1.0, step * signedBin);
  }
  work[n / 2] = 0.0;
  FftInPlace(work, true);
  out.resize(n);
  const double scale = 1.0 / static_cast<double>(n);
  for (size_t i = 0; i < n; ++i) out[i] = work[i].real() * scale;
}

// A static source: the signal is one period of a periodic source, so one transform of the whole
// period delays it exactly for every microphone.
void AddStaticSource(const Scene& scene, const SceneSource& source,
                     const std::vector<double>& signal,
                     std::vector<std::vector<double>>& channels) {
  Spectrum spectrum(signal.begin(), signal.end());
  FftInPlace(spectrum, false);
  Spectrum work;
  std::vector<double> delayed;
  for (int32_t m = 0; m < scene.mics; ++m) {
    DelayedSignal(spectrum, DelaySamples(scene, m, source.startDegrees), work, delayed);
    std::vector<double>& channel = channels[static_cast<size_t>(m)];
    for (size_t t = 0; t < channel.size(); ++t) channel[t] += delayed[t];
  }
}

// A sweeping source: short Hann-windowed frames at 50% overlap, each delayed exactly for the
// direction at its centre and added back; neighbouring frames cross-fade, so the delay follows
// the angle smoothly. Each frame sits in the middle of a zero-padded buffer wide enough for the
// largest delay, so no part of it wraps around.
void AddSweepingSource(const Scene& scene, size_t sourceIndex, const std::vector<double>& signal,
                       std::vector<std::vector<double>>& channels) {
  const size_t samples = channels[0].size();
  const size_t frame =
      std::max<size_t>(64, NextPowerOfTwo(static_cast<size_t>(scene.sampleRate) / 100));
  const size_t hop = frame / 2;
  const size_t buffer = NextPowerOfTwo(3 * frame + 2 * MaxDelaySamples(scene));
  const size_t lead = (buffer - frame) / 2;
  const long long period = static_cast<long long>(signal.size());

  std::vector<double> window(frame);
  for (size_t n = 0; n < frame; ++n) {
    window[n] = 0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * static_cast<double>(n) /
                                      static_cast<double>(frame)));
  }

  Spectrum spectrum(buffer);
  Spectrum work;
  std::vector<double> delayed;
  for (long long start = -static_cast<long long>(hop); start < static_cast<long long>(samples);
       start += static_cast<long long>(hop)) {
    std::fill(spectrum.begin(), spectrum.end(), 0.0);
    for (size_t n = 0; n < frame; ++n) {
      const long long index = ((start + static_cast<long long>(n)) % period + period) % period;
      spectrum[lead + n] = window[n] * signal[static_cast<size_t>(index)];
    }
    FftInPlace(spectrum, false);
    const double centre = (static_cast<double>(start) + static_cast<double>(frame) / 2.0) /
                          static_cast<double>(scene.sampleRate);
    const double degrees = TrueDirection(scene, sourceIndex, centre);
    for (int32_t m = 0; m < scene.mics; ++m) {
      DelayedSignal(spectrum, DelaySamples(scene, m, degrees), work, delayed);
      std::vector<double>& channel = channels[static_cast<size_t>(m)];
      for (size_t i = 0; i < buffer; ++i) {
        const long long t = start - static_cast<long long>(lead) + static_cast<long long>(i);
        if (t >= 0 && t < static_cast<long long>(samples))
          channel[static_cast<size_t>(t)] += delayed[i];
      }
    }
  }
}

}  // namespace

std::vector<std::vector<double>> RenderScene(const Scene& scene) {
  const double count = std::round(scene.seconds * static_cast<double>(scene.sampleRate));
  if (scene.mics < 1 || scene.sampleRate < 1 || !(count >= 1.0)) return {};
  const size_t samples = static_cast<size_t>(count);
  std::vector<std::vector<double>> channels(static_cast<size_t>(scene.mics),
                                            std::vector<double>(samples, 0.0));

  // The period of every source signal: longer than the scene by more than the array's delay,
  // so that no microphone hears the start of the period again within the scene.
  const size_t period = NextPowerOfTwo(samples + 2 * MaxDelaySamples(scene) + 64);
  std::mt19937 engine(scene.seed);
  for (size_t i = 0; i < scene.sources.size(); ++i) {
    const SceneSource& source = scene.sources[i];
    const std::vector<double> signal =
        MakeSourceSignal(source.signal, period, scene.sampleRate, i, engine);
    if (source.startDegrees == source.endDegrees) {
      AddStaticSource(scene, source, signal, channels);
    } else {
      AddSweepingSource(scene, i, signal, channels);
    }
  }

  double signalPower = 0.0;
  for (const auto& channel : channels) {
    for (double v : channel) signalPower += v * v;
  }
  signalPower /= static_cast<double>(samples) * static_cast<double>(scene.mics);
  if (scene.snrDb < std::numeric_limits<double>::infinity() && signalPower > 0.0) {
    const double sigma = std::sqrt(signalPower / std::pow(10.0, scene.snrDb / 10.0));
    for (auto& channel : channels) {
      for (double& v : channel) v += sigma * NextGaussian(engine);
    }
  }

  double peak = 0.0;
  for (const auto& channel : channels) {
    for (double v : channel) peak = std::max(peak, std::abs(v));
  }
  if (peak > 0.0) {
    const double gain = 0.5 / peak;
    for (auto& channel : channels) {
      for (double& v : channel) v *= gain;
    }
  }
  return channels;
}

double TrueDirection(const Scene& scene, size_t source, double seconds) {
  if (source >= scene.sources.size()) return std::numeric_limits<double>::quiet_NaN();
  const SceneSource& s = scene.sources[source];
  return AngleOnPath(s.startDegrees, s.endDegrees, seconds, scene.seconds);
}

double AngleOnPath(double startDegrees, double endDegrees, double seconds, double duration) {
  if (startDegrees == endDegrees || !(duration > 0.0)) return startDegrees;
  const double fraction = std::clamp(seconds / duration, 0.0, 1.0);
  return startDegrees + (endDegrees - startDegrees) * fraction;
}

}  // namespace scenes
