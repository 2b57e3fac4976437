#pragma once
// Source signals of the scene simulator: one period of a periodic signal with unit mean power.

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "scene_simulator.h"

namespace scenes {

// One standard normal value (Box-Muller over the engine's raw 32-bit output), so that a seed
// gives the same scene with every standard library.
double NextGaussian(std::mt19937& engine);

// `length` samples (a power of two) of the given kind for source `sourceIndex`:
// - Noise: white Gaussian noise;
// - Speech: noise shaped to a speech-like spectrum (most energy between about 200 Hz and
//   3 kHz), cut into syllables of 120 to 300 ms with short gaps and an occasional pause;
// - Tone: a sine whose frequency, 1000 + 370 x sourceIndex Hz, is moved to the nearest
//   frequency with a whole number of periods in `length` samples.
// The DC and Nyquist terms are removed; the mean power is 1.
std::vector<double> MakeSourceSignal(SignalKind kind, size_t length, int32_t sampleRate,
                                     size_t sourceIndex, std::mt19937& engine);

}  // namespace scenes
