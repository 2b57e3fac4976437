/*
 * Finds and shifts directions on a map sampled at evenly spaced angles. One test decides what
 * counts as a local maximum and one parabola turns it into degrees, and the three searches for
 * maxima share both. The two edge functions look at the flank of a lobe instead, where it has
 * fallen to a given level, and compare measurement with model there. Nothing is kept between
 * calls: the caller owns the maps and the buffers.
 */
#include "analysis/srp_peaks.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "analysis/srp_settings.h"

namespace analysis {
namespace {

double RefinedDirection(const double* map, int32_t points, double gridDegrees, int32_t g) {
  double offset = 0.0;
  if (g > 0 && g < points - 1) {
    // Negative at a true peak. Heights 1, 3, 2 give -3 and an offset of 0.5 * (1 - 2) / -3, a
    // sixth of a step towards the higher neighbour.
    const double curvature = map[g - 1] - 2.0 * map[g] + map[g + 1];
    if (curvature < 0.0)
      offset = std::clamp(0.5 * (map[g - 1] - map[g + 1]) / curvature, -0.5, 0.5);
  }
  return std::clamp(-90.0 + (g + offset) * gridDegrees, -90.0, 90.0);
}

// Whether g is a local maximum as PickPeaks counts them.
bool IsMaximum(const double* map, int32_t points, int32_t g) {
  // Strict on the left but not on the right, so a plateau 1, 3, 3, 1 counts at its first 3 only.
  const bool aboveLeft = g == 0 || map[g] > map[g - 1];
  const bool notBelowRight = g == points - 1 || map[g] >= map[g + 1];
  // The first point has no left neighbour to exceed, so it must exceed its right one; otherwise a
  // wholly flat map would report a peak at -90.
  const bool strictSomewhere = g > 0 || map[g] > map[g + 1];
  return aboveLeft && notBelowRight && strictSomewhere;
}

}  // namespace

int32_t PickPeaks(const double* map, int32_t points, double gridDegrees, int32_t wanted,
                  double minSeparation, int32_t* scratch, double* out) {
  int32_t maxima = 0;
  for (int32_t g = 0; g < points; ++g) {
    if (IsMaximum(map, points, g)) scratch[maxima++] = g;
  }

  int32_t found = 0;
  while (found < wanted) {
    int32_t best = -1;
    for (int32_t i = 0; i < maxima; ++i) {
      // Equal heights go to the lower index, since a later one must be strictly higher.
      if (scratch[i] >= 0 && (best < 0 || map[scratch[i]] > map[scratch[best]])) best = i;
    }
    if (best < 0) break;
    const double direction = RefinedDirection(map, points, gridDegrees, scratch[best]);
    // Struck out whether or not it is accepted below, so the loop ends once the maxima run out.
    scratch[best] = -1;
    bool clear = true;
    for (int32_t j = 0; j < found; ++j)
      clear = clear && std::fabs(out[j] - direction) >= minSeparation;
    if (clear) out[found++] = direction;
  }
  return found;
}

void RefinePeaks(const double* map, int32_t points, double gridDegrees, double reach,
                 double minSeparation, double* directions, int32_t count) {
  // The gaps are measured between the directions as they came in, so moving one does not change
  // how far the next may search. Directions 10 and 16 with a reach of 5 search 7 to 13 and 13 to
  // 19.
  double picked[kSrpMaxSources];
  std::copy(directions, directions + count, picked);
  for (int32_t j = 0; j < count; ++j) {
    // Within half the gap to the nearest other peak, so that none takes a neighbour's maximum.
    double near = reach;
    for (int32_t i = 0; i < count; ++i) {
      if (i != j) near = std::min(near, 0.5 * std::fabs(picked[i] - picked[j]));
    }
    const double from = (picked[j] - near + 90.0) / gridDegrees;
    const double to = (picked[j] + near + 90.0) / gridDegrees;
    // The 1e-9 keeps a grid point that lies on the bound when rounding puts the bound just past
    // it.
    const int32_t first = std::max(0, static_cast<int32_t>(std::ceil(from - 1e-9)));
    const int32_t last = std::min(points - 1, static_cast<int32_t>(std::floor(to + 1e-9)));
    int32_t best = -1;
    for (int32_t g = first; g <= last; ++g) {
      if (IsMaximum(map, points, g) && (best < 0 || map[g] > map[best])) best = g;
    }
    if (best < 0) continue;
    const double moved = RefinedDirection(map, points, gridDegrees, best);
    bool clear = true;
    for (int32_t i = 0; i < j; ++i)
      clear = clear && std::fabs(directions[i] - moved) >= minSeparation;
    if (clear) directions[j] = moved;
  }
}

double FartherMaximum(const double* map, int32_t points, double gridDegrees, double reach,
                      double share, double direction) {
  const int32_t from = NearestGridPoint(direction, gridDegrees, points);
  if (!(map[from] > 0.0)) return direction;
  const double least = share * map[from];
  const int32_t side = direction >= 0.0 ? 1 : -1;
  const int32_t steps = static_cast<int32_t>(reach / gridDegrees + 1e-9);
  int32_t best = -1;
  // Starts two steps out, because the adjacent point still belongs to the peak at the starting
  // direction.
  for (int32_t i = 2; i <= steps; ++i) {
    const int32_t g = from + side * i;
    if (g <= 0 || g >= points - 1) break;
    if (IsMaximum(map, points, g) && map[g] >= least && (best < 0 || map[g] > map[best])) best = g;
  }
  return best < 0 ? direction : RefinedDirection(map, points, gridDegrees, best);
}

int32_t NearestGridPoint(double direction, double gridDegrees, int32_t points) {
  // The clamp matters at the far end too: a 7 degree grid stops at 85, and 90 would round to a
  // point beyond it.
  return std::clamp(static_cast<int32_t>(std::lround((direction + 90.0) / gridDegrees)), 0,
                    points - 1);
}

bool OuterEdge(const double* map, int32_t points, double gridDegrees, double direction,
               double share, double* edge) {
  const int32_t at = NearestGridPoint(direction, gridDegrees, points);
  double height = map[at];
  if (at > 0) height = std::max(height, map[at - 1]);
  if (at < points - 1) height = std::max(height, map[at + 1]);
  const double low = *std::min_element(map, map + points);
  // A flat map has no flank to follow.
  if (!(height > low)) return false;
  const double level = low + share * (height - low);
  const int32_t side = direction >= 0.0 ? 1 : -1;
  // The start may itself lie below the level when a neighbour gave the height; the walk may then
  // stop at once and the clamp below leaves the edge at the start.
  int32_t g = at;
  while (g + side >= 0 && g + side < points && map[g + side] > level) g += side;
  if (g + side < 0 || g + side >= points) return false;
  // map[g] lies above the level (or g is where we started) and map[g + side] at or below it.
  const double drop = map[g] - map[g + side];
  // From 0.7 down to 0.5 with the level at 0.6, the edge lies half a step beyond g.
  const double f = drop > 0.0 ? std::clamp((map[g] - level) / drop, 0.0, 1.0) : 0.0;
  *edge = -90.0 + (g + side * f) * gridDegrees;
  return true;
}

double MatchedOuterEdge(const double* measured, const double* model, int32_t points,
                        double gridDegrees, double direction, double share, double reach) {
  const double toRadians = std::numbers::pi / 180.0;
  double measuredEdge = 0.0, modelEdge = 0.0;
  if (!OuterEdge(measured, points, gridDegrees, direction, share, &measuredEdge) ||
      !OuterEdge(model, points, gridDegrees, direction, share, &modelEdge))
    return direction;
  // The lobe of an evenly spaced line array keeps its shape in sine, not in degrees, so the edges
  // are compared there. Direction 30 with edges at 50 measured and 45 modelled gives 0.5 + 0.766 -
  // 0.707 = 0.559, about 34 degrees.
  const double sine = std::sin(direction * toRadians) + std::sin(measuredEdge * toRadians) -
                      std::sin(modelEdge * toRadians);
  const double placed = std::asin(std::clamp(sine, -1.0, 1.0)) / toRadians;
  const bool outwards = std::fabs(placed) > std::fabs(direction);
  return outwards && std::fabs(placed - direction) <= reach ? placed : direction;
}

}  // namespace analysis
