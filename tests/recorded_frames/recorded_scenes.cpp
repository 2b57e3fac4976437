/*
 * Turns a scene description into repeatable multichannel samples. Render first builds one seeded
 * signal per source, then walks through time and gives every channel its own noise plus each
 * source's signal, shifted by that channel's delay. Seeds depend only on the source's index and
 * the number of microphones, and no generator outlives its call, so equal scenes give equal
 * samples.
 */
#include "recorded_scenes.h"

#include <cmath>

namespace recorded {
namespace {

// A 64-bit linear congruential generator; its top 53 bits give a uniform value in [-1, 1).
struct Generator {
  uint64_t state;
  double Next() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state >> 11) * (2.0 / 9007199254740992.0) - 1.0;
  }
};

constexpr double kSourceAmplitude = 6000.0;
constexpr double kSensorNoise = 60.0;

std::vector<double> SourceSignal(const Source& source, size_t length, uint64_t seed) {
  Generator g{seed};
  std::vector<double> s(length);
  double smoothed = 0.0;
  for (size_t t = 0; t < length; ++t) {
    const double v = g.Next();
    if (source.coloured) {
      // The filter also advances during the gaps, so a new burst continues from recent noise, not
      // from the end of the previous burst.
      smoothed = 0.7 * smoothed + 0.3 * v;
      // Bursts of 1536 samples with gaps of 512.
      s[t] = (t % 2048) < 1536 ? 2.5 * smoothed : 0.0;
    } else {
      s[t] = v;
    }
  }
  return s;
}

}  // namespace

std::vector<std::vector<double>> Render(const Scene& scene) {
  const size_t quiet = static_cast<size_t>(scene.quietBuffers) * kHostBuffer;
  const size_t active = static_cast<size_t>(scene.activeBuffers) * kHostBuffer;
  // Margin at both ends of each signal for the delays. With 4 microphones it is 80 samples, while
  // a delay of 16 shifts the last channel by 48; longer delays need a larger margin.
  const size_t pad = static_cast<size_t>(16 * scene.mics + 16);
  std::vector<std::vector<double>> signals;
  for (size_t k = 0; k < scene.sources.size(); ++k)
    signals.push_back(SourceSignal(scene.sources[k], active + 2 * pad, 1000 + 17 * k));

  Generator noise{7 + static_cast<uint64_t>(scene.mics)};
  std::vector<std::vector<double>> channels(static_cast<size_t>(scene.mics),
                                            std::vector<double>(quiet + active));
  for (size_t t = 0; t < quiet + active; ++t) {
    for (size_t m = 0; m < channels.size(); ++m) {
      // Noise is drawn per time step, then per channel, so swapping the loops would change the
      // samples.
      double v = kSensorNoise * noise.Next();
      if (t >= quiet) {
        const double along = static_cast<double>(t - quiet) / static_cast<double>(active);
        for (size_t k = 0; k < signals.size(); ++k) {
          const Source& s = scene.sources[k];
          const double delay = s.startDelay + (s.endDelay - s.startDelay) * along;
          // With pad 80, t - quiet = 10, m = 1 and delay 1.25, `at` is 88.75: a quarter of sample
          // 88 plus three quarters of sample 89.
          const double at = static_cast<double>(t - quiet + pad) - static_cast<double>(m) * delay;
          const double whole = std::floor(at);
          const double f = at - whole;
          const size_t i = static_cast<size_t>(whole);
          v += kSourceAmplitude * ((1.0 - f) * signals[k][i] + f * signals[k][i + 1]);
        }
      }
      channels[m][t] = std::round(v);
    }
  }
  return channels;
}

}  // namespace recorded
