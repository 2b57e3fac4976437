#pragma once
// Picking source directions from a steered response map.

#include <cstdint>

namespace analysis {

// Writes to out, strongest first, the directions in degrees of up to `wanted` local maxima of
// map (points >= 2 values, entry g at -90 + g * gridDegrees), taking the highest first and
// skipping any closer than minSeparation degrees to one already taken. Each is refined by the
// parabola through the maximum and its two neighbours (the end points are not refined). A
// flat stretch counts once, at its first point. Returns how many it found; slots past them are
// left alone. scratch holds at least `points` entries. Allocates nothing.
int32_t PickPeaks(const double* map, int32_t points, double gridDegrees, int32_t wanted,
                  double minSeparation, int32_t* scratch, double* out);

// Moves each of `count` directions (strongest first, at most kSrpMaxSources) to the highest
// local maximum of another map over the same grid within `reach` degrees of it, and within half
// the distance to the nearest other direction, refined by its parabola; a direction stays where
// it is when there is none, or when the move would bring it closer than minSeparation degrees
// to a direction before it. Allocates nothing.
void RefinePeaks(const double* map, int32_t points, double gridDegrees, double reach,
                 double minSeparation, double* directions, int32_t count);

// The direction of the highest local maximum of map that lies farther from broadside than
// `direction` (on its side; +90 for 0), more than one grid step and at most `reach` degrees
// away, and reaches at least `share` times the map's value at `direction`; `direction` itself
// when there is none, or when the map is not above 0 there. The ends of the grid do not count.
double FartherMaximum(const double* map, int32_t points, double gridDegrees, double reach,
                      double share, double direction);

// The grid point nearest `direction` (degrees), clamped to the grid.
int32_t NearestGridPoint(double direction, double gridDegrees, int32_t points);

// Where map falls, on the side of `direction` away from broadside (+90 for 0), to `share` of
// the way from its minimum over the grid down from its height at `direction` (the highest of
// the three grid points nearest it), interpolated between grid points: true and *edge set, or
// false when the map does not fall that far before the end of the grid.
bool OuterEdge(const double* map, int32_t points, double gridDegrees, double direction,
               double share, double* edge);

// `direction` moved out by as much, in sine, as the measured map's outer edge (at `share`, as
// OuterEdge finds it) lies beyond the model map's, when that moves it away from broadside and
// by at most `reach` degrees; else `direction` itself, also when either map has no outer edge
// (a lobe that runs into endfire).
double MatchedOuterEdge(const double* measured, const double* model, int32_t points,
                        double gridDegrees, double direction, double share, double reach);

}  // namespace analysis
