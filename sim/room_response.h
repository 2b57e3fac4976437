#pragma once
// Impulse responses from a source to each microphone of an array: in a shoebox room by the
// image-source method, or in the free field for a plane wave. Every path is a gain and a delay,
// and every delay, however fractional, is drawn with a Hann-windowed sinc kernel.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "room_geometry.h"

namespace scenes {

// Half the length of the fractional-delay kernel, in samples: the direct path and the early
// reflections get the long one, the reflections of kFirstLateOrder and above (the dense tail,
// where a tenth of a sample matters to no one, and nine in ten of the images) the short one.
inline constexpr int kKernelHalfWidth = 16;
inline constexpr int kLateKernelHalfWidth = 4;
inline constexpr int kFirstLateOrder = 4;

// Adds `gain` times a unit impulse delayed by `delay` samples to response, drawn with the
// kernel of that half-width (kKernelHalfWidth or kLateKernelHalfWidth); the kernel's taps that
// fall outside the response are left out.
void AddDelayedImpulse(std::vector<double>& response, double delay, double gain,
                       int halfWidth = kKernelHalfWidth);

struct Room {
  RoomSize size;
  WallReflections walls{};  // 0 everywhere: no reflections
  int maxOrder = 200;       // the highest reflection order drawn, whatever the decay
  // How long after the direct path images are drawn (the time the reverberation takes to decay
  // by 60 dB); below 0: one and a half times the walls' Eyring RT60.
  double tailSeconds = -1.0;
};

// The reverberation time of the room's responses, measured as the simulator draws them: the
// Schroeder T30 of the response at the room's centre from a source placed off it.
double MeasuredRt60(const Room& room);

// The reflection coefficient of every wall that gives the room's responses a measured RT60 of
// `rt60` seconds. Eyring's coefficient is the start; because the image sources of a shoebox
// with specular walls decay more slowly than the diffuse field Eyring's formula assumes (by a
// factor of 1.2 to 1.6, more in long rooms), it is then refined until the measured time agrees.
double ReflectionForRt60(const RoomSize& size, double rt60);

// The longest response RoomResponses can return for a source anywhere in the room, in samples.
size_t MaxRoomResponseLength(const Room& room, int32_t sampleRate);

// responses[m]: the impulse response from `source` to mics[m]. Every image source is drawn
// that arrives before the reverberation has decayed by 60 dB (the room's Eyring RT60 after the
// longest direct path, tailSeconds) and lies within the maximum order, each with the product of the
// coefficients of the walls it met and its 1/r spreading. The gains are scaled so that a
// path of `referenceDistance` metres has gain 1 (the direct path at the array's centre, for
// example, so that every source reaches the array at the same level however far it is).
std::vector<std::vector<double>> RoomResponses(const Room& room, const Point& source,
                                               const std::vector<Point>& mics, int32_t sampleRate,
                                               double referenceDistance);

// The delays (samples) and gains, sorted by delay, of the direct path and the reflections of
// order 1 at one microphone: what RoomResponses draws first. Exposed for tests and tools that
// mark the first arrivals.
struct Arrival {
  double delay;
  double gain;
  int order;
};
std::vector<Arrival> EarlyArrivals(const Room& room, const Point& source, const Point& mic,
                                   int32_t sampleRate, double referenceDistance);

// A plane wave from `degrees` on the array (free field): one unit impulse per microphone, at
// the delay the array's geometry gives, plus a common lead so that every delay is positive.
std::vector<std::vector<double>> PlaneWaveResponses(const ArrayPlacement& array, double degrees,
                                                    int32_t sampleRate);
// The same, for a plane wave whose direction makes `axisCosine` with the array's axis (from
// microphone 0 to the last); a wave from above or below the horizontal plane, for example.
std::vector<std::vector<double>> PlaneWaveResponsesByCosine(const ArrayPlacement& array,
                                                            double axisCosine, int32_t sampleRate);

}  // namespace scenes
