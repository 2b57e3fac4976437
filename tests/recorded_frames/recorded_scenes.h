#pragma once
// The fixed scenes of the recorded-frames test: a few plane waves on a uniform linear array,
// made by integer arithmetic and linear interpolation only, so that the samples never change
// with the compiler, the standard library or the scene simulator used elsewhere.

#include <cstdint>
#include <string>
#include <vector>

namespace recorded {

// One source: its delay from each microphone to the next, in samples (fractional; positive when
// microphone 0 hears it first), moving linearly from `startDelay` to `endDelay` over the active
// part of the scene.
struct Source {
  double startDelay;
  double endDelay;
  bool coloured;  // smoothed and cut into bursts instead of steady white noise
};

struct Scene {
  std::string name;
  int32_t mics;
  int32_t quietBuffers;   // host buffers of sensor noise alone before the sources start
  int32_t activeBuffers;  // host buffers with the sources
  std::vector<Source> sources;
};

inline constexpr int32_t kHostBuffer = 4096;
inline constexpr int32_t kBlock = 1024;
inline constexpr int32_t kSampleRate = 48000;
inline constexpr double kSpacing = 0.05;

// channels[m][t], integer-valued samples at 16-bit full scale.
std::vector<std::vector<double>> Render(const Scene& scene);

}  // namespace recorded
