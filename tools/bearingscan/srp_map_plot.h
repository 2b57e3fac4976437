#pragma once
// A picture of the srp spatial map: direction (degrees, -90 to +90) against time (seconds) as
// a heat map, each block's map scaled to its own range, with the reported directions on top and
// the true ones dashed when they are known. PNG through PLplot's cairo driver.

#include <optional>
#include <string>

#include "plugin_session.h"
#include "scene_truth.h"
#include "srp_analysis.h"

namespace bearingscan {

// Writes the PNG (1200 x 700 pixels) through a temporary file; throws InputError naming the
// path when it cannot be written or the cairo driver is missing.
void PlotSrpMap(const std::string& path, const std::string& title, const SrpMapRecord& map,
                const Analysis& analysis, const std::optional<TruthTrack>& truth);

}  // namespace bearingscan
