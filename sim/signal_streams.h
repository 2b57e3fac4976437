#pragma once
// Source signals of any length, produced a chunk at a time, so that a scene of an hour needs no
// more memory than one of a second. Each stream is fixed by its seed.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "scene_simulator.h"

namespace scenes {

class SignalStream {
 public:
  virtual ~SignalStream() = default;
  // The next n samples of the signal.
  virtual void Fill(double* out, size_t n) = 0;
};

// A stream of the given kind with unit mean power while it sounds:
// - Noise: white Gaussian noise;
// - Speech: noise shaped to a speech-like spectrum (a high-pass at 200 Hz and a roll-off above
//   700 Hz), cut into syllables of 120 to 300 ms with short gaps and an occasional pause;
// - Tone: a sine of 1000 + 370 x sourceIndex Hz.
std::unique_ptr<SignalStream> MakeSignalStream(SignalKind kind, int32_t sampleRate,
                                               size_t sourceIndex, uint32_t seed);

// A random engine for one purpose of one scene, so that streams do not depend on one another.
std::mt19937 SceneEngine(uint32_t seed, uint32_t purpose, size_t index);

struct Interval {
  double start, end;  // seconds
};

// Talk-spurts: alternating sounding intervals of 0.8 to 2.5 s and pauses of 0.3 to 1.2 s over
// `seconds`, the first starting within 0.3 s.
std::vector<Interval> BurstIntervals(double seconds, uint32_t seed, size_t sourceIndex);

// The stream multiplied by a gate that is open in the intervals, with 10 ms raised-cosine ramps
// inside each interval's ends.
std::unique_ptr<SignalStream> Gated(std::unique_ptr<SignalStream> stream,
                                    std::vector<Interval> intervals, int32_t sampleRate);

}  // namespace scenes
