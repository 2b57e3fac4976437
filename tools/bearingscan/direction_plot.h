#pragma once
// A picture of an analysis: direction (degrees, -90 to +90) against time (seconds) for every
// source slot, with the true directions drawn dashed when they are known. PNG through PLplot's
// cairo driver.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "plugin_session.h"
#include "scene_truth.h"

namespace bearingscan {

struct PlotSeries {
  std::string label;
  std::vector<std::array<double, 4>> frames;  // as in Analysis::frames
  int32_t sources = 1;
};

// Writes the PNG (1200 x 700 pixels) through a temporary file; throws InputError naming the
// path when it cannot be written or the cairo driver is missing. `blockSeconds` is the
// duration of one analysis block.
void PlotDirections(const std::string& path, const std::string& title,
                    const std::vector<PlotSeries>& series, double blockSeconds,
                    const std::optional<TruthTrack>& truth);

}  // namespace bearingscan
