#include "analysis/srp_peaks.h"

#include <algorithm>
#include <cmath>

namespace analysis {
namespace {

double RefinedDirection(const double* map, int32_t points, double gridDegrees, int32_t g) {
  double offset = 0.0;
  if (g > 0 && g < points - 1) {
    const double curvature = map[g - 1] - 2.0 * map[g] + map[g + 1];
    if (curvature < 0.0)
      offset = std::clamp(0.5 * (map[g - 1] - map[g + 1]) / curvature, -0.5, 0.5);
  }
  return std::clamp(-90.0 + (g + offset) * gridDegrees, -90.0, 90.0);
}

}  // namespace

int32_t PickPeaks(const double* map, int32_t points, double gridDegrees, int32_t wanted,
                  double minSeparation, int32_t* scratch, double* out) {
  int32_t maxima = 0;
  for (int32_t g = 0; g < points; ++g) {
    const bool aboveLeft = g == 0 || map[g] > map[g - 1];
    const bool notBelowRight = g == points - 1 || map[g] >= map[g + 1];
    const bool strictSomewhere = g > 0 || map[g] > map[g + 1];
    if (aboveLeft && notBelowRight && strictSomewhere) scratch[maxima++] = g;
  }

  int32_t found = 0;
  while (found < wanted) {
    int32_t best = -1;
    for (int32_t i = 0; i < maxima; ++i) {
      if (scratch[i] >= 0 && (best < 0 || map[scratch[i]] > map[scratch[best]])) best = i;
    }
    if (best < 0) break;
    const double direction = RefinedDirection(map, points, gridDegrees, scratch[best]);
    scratch[best] = -1;
    bool clear = true;
    for (int32_t j = 0; j < found; ++j)
      clear = clear && std::fabs(out[j] - direction) >= minSeparation;
    if (clear) out[found++] = direction;
  }
  return found;
}

}  // namespace analysis
