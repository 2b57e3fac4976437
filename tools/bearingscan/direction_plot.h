#pragma once
// A picture of analyses: direction (degrees, -90 to +90) against time (seconds), one panel per
// analysis (a method of the demo, a recording), the true directions dashed and numbered by
// source when they are known. PNG through PLplot's cairo driver.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "plugin_session.h"
#include "scene_truth.h"

namespace bearingscan {

struct PlotSeries {
  std::string label;
  // Per block, slot by slot; a slot with no direction holds 999 or NaN and is not drawn.
  std::vector<std::array<double, 4>> frames;
  int32_t sources = 1;
};

// An analysis as a series: its directions where it has them (DirectionOf), NaN elsewhere.
PlotSeries SeriesOf(const Analysis& analysis, const std::string& label);

// The series as tracks for drawing, tracks[k][block] (NaN where nothing is drawn). The plug-in
// sorts its slots, so a slot changes source when two sources cross; each block's directions
// are instead given to the tracks whose course (last value and last step) they continue best,
// so that a source keeps its colour across the recording.
std::vector<std::vector<double>> TracksOf(const PlotSeries& series);

struct PlotPanel {
  std::string title;
  std::vector<PlotSeries> series;
  double blockSeconds = 0.0;  // the duration of one analysis block
  std::optional<TruthTrack> truth;
};

// Checks, before any work, that a picture can be written there: a .png name, the cairo
// driver, a folder that takes a new file. Throws UsageError or InputError naming the path.
void CheckPlotOutput(const std::string& path);

// Writes the PNG (1200 pixels wide; 700 high for one panel, more for several) through a
// temporary file; throws InputError naming the path when it cannot be written or the cairo
// driver is missing.
void PlotDirections(const std::string& path, const std::vector<PlotPanel>& panels);
// One panel.
void PlotDirections(const std::string& path, const std::string& title,
                    const std::vector<PlotSeries>& series, double blockSeconds,
                    const std::optional<TruthTrack>& truth);

}  // namespace bearingscan
