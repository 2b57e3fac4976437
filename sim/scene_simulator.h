#pragma once
// Simulated recordings of a uniform linear microphone array: far-field plane waves from one or
// more sources, each static or sweeping linearly in direction, plus independent sensor noise.
//
// Geometry: microphone m sits m x spacing metres from microphone 0 along the array. A source at
// theta degrees (0 at broadside) reaches microphone m m x spacing x sin(theta) / 343.7 seconds
// after microphone 0, so positive angles reach microphone 0 first. Delays are applied exactly
// (as phase shifts of the spectrum), however fractional.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace scenes {

inline constexpr double kSpeedOfSound = 343.7;  // metres per second

enum class SignalKind { Noise, Speech, Tone };

struct SceneSource {
  double startDegrees;
  double endDegrees;  // equal to startDegrees for a static source
  SignalKind signal = SignalKind::Noise;
};

struct Scene {
  int32_t mics = 4;
  double spacing = 0.05;  // metres between neighbouring microphones
  int32_t sampleRate = 48000;
  double seconds = 1.0;
  std::vector<SceneSource> sources;
  double snrDb = 30.0;  // mean source power over sensor-noise power, per channel; +inf: no noise
  uint32_t seed = 1;
};

// channels[m][t], m < mics, t < round(seconds x sampleRate). Every source has the same power
// before the sensor noise is added; the whole scene is then scaled so that its largest
// magnitude is 0.5 (full scale 1.0). The same scene and seed always give the same samples.
// An empty result for a scene without microphones, rate or duration.
std::vector<std::vector<double>> RenderScene(const Scene& scene);

// The direction in degrees of source `source` at time `seconds`: static sources keep their
// angle, sweeping ones move linearly from startDegrees at 0 to endDegrees at scene.seconds
// (and stay at the ends outside that interval).
double TrueDirection(const Scene& scene, size_t source, double seconds);

// The angle at `seconds` on a path from startDegrees at 0 to endDegrees at `duration`, linear in
// time and held at its ends outside.
double AngleOnPath(double startDegrees, double endDegrees, double seconds, double duration);

}  // namespace scenes
