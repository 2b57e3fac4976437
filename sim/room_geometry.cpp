/*
 * Converts between wall reflection and reverberation time for a box-shaped room, and places
 * microphones and sources in it. Both Eyring functions build on the same volume and wall areas,
 * one solving for the reflection and the other for the time. MicrophonePositions and
 * SourcePosition derive the array axis from the yaw in the same way, so a change of sign or
 * direction in one must be made in the other. The functions keep no state.
 */
#include "room_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "scene_simulator.h"

namespace scenes {
namespace {

double Radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// 24 ln(10) / c: Sabine's and Eyring's constant, about 0.161 s/m.
double DecayConstant() { return 24.0 * std::log(10.0) / kSpeedOfSound; }

double Volume(const RoomSize& r) { return r.length * r.width * r.height; }

// The order must match WallReflections, because EyringRt60 pairs areas and coefficients by index.
std::array<double, 6> WallAreas(const RoomSize& r) {
  const double ends = r.width * r.height, sides = r.length * r.height, floor = r.length * r.width;
  return {ends, ends, sides, sides, floor, floor};
}

}  // namespace

double Distance(const Point& a, const Point& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                   (a.z - b.z) * (a.z - b.z));
}

double EyringReflection(const RoomSize& room, double rt60) {
  double surface = 0.0;
  for (double a : WallAreas(room)) surface += a;
  const double logRemaining = -DecayConstant() * Volume(room) / (surface * rt60);  // ln(1 - a)
  // The exponential is the energy share left after a reflection, r squared, hence the root. A 5 x
  // 4 x 3 m room (60 m3, 94 m2) with rt60 0.5 s gives exp(-0.206) = 0.81 and a reflection of about
  // 0.90.
  return std::sqrt(std::exp(logRemaining));
}

double EyringRt60(const RoomSize& room, const WallReflections& walls) {
  const std::array<double, 6> areas = WallAreas(room);
  double surface = 0.0, absorbed = 0.0;
  for (size_t w = 0; w < 6; ++w) {
    surface += areas[w];
    absorbed += areas[w] * (1.0 - walls[w] * walls[w]);
  }
  const double meanAbsorption = absorbed / surface;
  // Returns before the logarithm of zero.
  if (meanAbsorption >= 1.0) return 0.0;
  return DecayConstant() * Volume(room) / (-surface * std::log(1.0 - meanAbsorption));
}

std::optional<WallReflections> WallsFromAbsorption(const std::vector<double>& shares) {
  if (shares.size() != 1 && shares.size() != 6) return std::nullopt;
  WallReflections walls{};
  for (size_t w = 0; w < walls.size(); ++w) {
    const double alpha = shares[shares.size() == 1 ? 0 : w];
    // Written as a negated range so that NaN is refused too.
    if (!(alpha > 0.0 && alpha <= 1.0)) return std::nullopt;
    // Shares are energy, coefficients pressure: a share of 0.36 gives 0.8.
    walls[w] = std::sqrt(1.0 - alpha);
  }
  return walls;
}

Point DefaultArrayCentre(const RoomSize& room) {
  return {room.length / 2.0, room.width / 2.0, std::min(1.3, room.height / 2.0)};
}

std::vector<Point> MicrophonePositions(const ArrayPlacement& array) {
  const double ax = std::cos(Radians(array.yawDegrees)), ay = std::sin(Radians(array.yawDegrees));
  std::vector<Point> mics;
  for (int32_t m = 0; m < array.mics; ++m) {
    // Offsets are symmetric about the centre: 4 microphones 0.05 m apart lie at -0.075, -0.025,
    // 0.025 and 0.075 m.
    const double along = (static_cast<double>(m) - (array.mics - 1) / 2.0) * array.spacing;
    mics.push_back({array.centre.x + along * ax, array.centre.y + along * ay, array.centre.z});
  }
  return mics;
}

std::optional<Point> SourcePosition(const ArrayPlacement& array, double degrees, double distance,
                                    double height) {
  const double ax = std::cos(Radians(array.yawDegrees)), ay = std::sin(Radians(array.yawDegrees));
  const double along = -std::sin(Radians(degrees)) * distance;
  const double across = std::cos(Radians(degrees)) * distance;  // radius of the cone's circle
  const double rise = height - array.centre.z;
  // The rise cannot exceed the circle's radius. At 60 degrees and 2 m the radius is 1 m, so a rise
  // of 0.6 m leaves 0.8 m level, while 1.2 m has no solution. The tolerance forgives rounding at
  // the limit, where the clamp below keeps the root real.
  if (std::abs(rise) > std::abs(across) + 1e-12) return std::nullopt;
  const double level = std::sqrt(std::max(0.0, across * across - rise * rise));
  // The broadside normal is the axis turned 90 degrees counter-clockwise: (-ay, ax).
  return Point{array.centre.x + along * ax - level * ay, array.centre.y + along * ay + level * ax,
               array.centre.z + rise};
}

bool InsideRoom(const RoomSize& room, const Point& p, double margin) {
  return p.x >= margin && p.x <= room.length - margin && p.y >= margin &&
         p.y <= room.width - margin && p.z >= margin && p.z <= room.height - margin;
}

}  // namespace scenes
