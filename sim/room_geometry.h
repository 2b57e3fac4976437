#pragma once
// The geometry of a shoebox room and of a uniform linear array placed in it.
//
// Coordinates in metres: x along the room's length, y along its width, z up, the origin in a
// lower corner. The array's axis lies in the horizontal plane at `yawDegrees` from the x axis
// (counter-clockwise seen from above). Microphone 0 is at the end that a source at a positive
// angle reaches first, as for every array of the project: a source at theta degrees lies in the
// direction -sin(theta) along the axis (from microphone 0 towards the last one) and cos(theta)
// along the broadside normal, the axis turned 90 degrees counter-clockwise.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace scenes {

struct Point {
  double x = 0.0, y = 0.0, z = 0.0;
};

double Distance(const Point& a, const Point& b);

struct RoomSize {
  double length = 0.0, width = 0.0, height = 0.0;
};

// Pressure reflection coefficients of the six walls, in the order x = 0, x = length, y = 0,
// y = width, floor, ceiling.
using WallReflections = std::array<double, 6>;

// The reflection coefficient, the same for every wall, that gives the room the reverberation
// time `rt60` (seconds, above 0) by Eyring's formula RT60 = 24 ln(10) V / (-c S ln(1 - a)),
// where a = 1 - r^2 is the energy absorbed at a wall.
double EyringReflection(const RoomSize& room, double rt60);
// The reverberation time by Eyring's formula for these walls, with their area-weighted mean
// absorption; 0 when the walls absorb everything.
double EyringRt60(const RoomSize& room, const WallReflections& walls);
// The walls that absorb the given energy shares: one share for all six walls or one each, in the
// walls' order. Empty unless there are one or six shares, each in (0, 1].
std::optional<WallReflections> WallsFromAbsorption(const std::vector<double>& shares);

struct ArrayPlacement {
  int32_t mics = 4;
  double spacing = 0.05;  // metres between neighbouring microphones
  Point centre;
  double yawDegrees = 0.0;
};

// The default placement of an array's centre: the middle of the floor plan at 1.3 m height
// (half the height in a room lower than 2.6 m).
Point DefaultArrayCentre(const RoomSize& room);

std::vector<Point> MicrophonePositions(const ArrayPlacement& array);

// A source at `degrees` (the angle at the array's centre), `distance` metres from the centre and
// at `height` metres: it lies on the cone of that angle around the array's axis, turned up or
// down from the horizontal plane as far as the height asks. Empty when the height cannot be
// reached at that angle and distance.
std::optional<Point> SourcePosition(const ArrayPlacement& array, double degrees, double distance,
                                    double height);

// Whether a point lies inside the room, at least `margin` metres from every wall.
bool InsideRoom(const RoomSize& room, const Point& p, double margin = 0.0);

}  // namespace scenes
