#include "direction_plot.h"

#include <plplot/plplot.h>

#include <algorithm>
#include <cstring>

#include "command_errors.h"
#include "safe_output.h"

namespace bearingscan {
namespace {

constexpr int kWidth = 1200;
constexpr int kHeight = 700;

// Colour map 0 entries used below.
enum Colour { kBackground = 0, kInk = 1, kGrid = 2, kTruth = 3, kFirstSeries = 4 };
constexpr int kSeriesColours = 8;
constexpr int kPalette[kFirstSeries + kSeriesColours][3] = {
    {255, 255, 255}, {0, 0, 0},     {215, 215, 215}, {90, 90, 90},  {31, 119, 180},  {255, 127, 14},
    {44, 160, 44},   {214, 39, 40}, {148, 103, 189}, {140, 86, 75}, {227, 119, 194}, {23, 190, 207},
};

bool CairoDriverPresent() {
  // The caller supplies the arrays and their capacity; PLplot fills them and sets the count.
  std::vector<const char*> menuStorage(256), nameStorage(256);
  const char** menus = menuStorage.data();
  const char** names = nameStorage.data();
  int count = static_cast<int>(nameStorage.size());
  plgDevs(&menus, &names, &count);
  for (int i = 0; i < count; ++i) {
    if (std::strcmp(names[i], "pngcairo") == 0) return true;
  }
  return false;
}

// Draws a track as line pieces, broken wherever the slot is empty.
void DrawTrack(const std::vector<double>& x, const std::vector<double>& y) {
  std::vector<PLFLT> px, py;
  auto flush = [&] {
    if (px.size() >= 2) plline(static_cast<PLINT>(px.size()), px.data(), py.data());
    if (px.size() == 1) plpoin(1, px.data(), py.data(), 1);
    px.clear();
    py.clear();
  };
  for (size_t i = 0; i < x.size(); ++i) {
    if (y[i] == kEmptySlot || !(y[i] >= -90.0 && y[i] <= 90.0)) {
      flush();
      continue;
    }
    px.push_back(x[i]);
    py.push_back(y[i]);
  }
  flush();
}

}  // namespace

void PlotDirections(const std::string& path, const std::string& title,
                    const std::vector<PlotSeries>& series, double blockSeconds,
                    const std::optional<TruthTrack>& truth) {
  if (!CairoDriverPresent())
    throw InputError("cannot write '" + path + "': PLplot's cairo driver (pngcairo) is missing");
  SafeOutput output(path);

  double duration = 0.0;
  for (const PlotSeries& s : series)
    duration = std::max(duration, static_cast<double>(s.frames.size()) * blockSeconds);
  if (truth && !truth->times.empty()) duration = std::max(duration, truth->times.back());
  if (!(duration > 0.0)) duration = 1.0;

  plsdev("pngcairo");
  plsfnam(output.temporaryPath().c_str());
  plspage(0.0, 0.0, kWidth, kHeight, 0, 0);
  plscmap0n(kFirstSeries + kSeriesColours);
  for (int i = 0; i < kFirstSeries + kSeriesColours; ++i)
    plscol0(i, kPalette[i][0], kPalette[i][1], kPalette[i][2]);
  plinit();
  pladv(0);
  plschr(0.0, 1.0);
  plvpor(0.09, 0.78, 0.13, 0.91);
  plwind(0.0, duration, -90.0, 90.0);
  plcol0(kGrid);
  plwidth(1.0);
  plbox("g", 0.0, 0, "g", 30.0, 0);
  plcol0(kInk);
  plbox("bcnst", 0.0, 0, "bcnstv", 30.0, 3);
  pllab("time [s]", "direction [degrees]", title.c_str());

  std::vector<std::string> labels;
  std::vector<PLINT> colours, styles;
  std::vector<PLFLT> widths;

  if (truth) {
    plcol0(kTruth);
    plwidth(2.5);
    pllsty(2);
    for (const auto& track : truth->degrees) DrawTrack(truth->times, track);
    pllsty(1);
    labels.push_back("true direction");
    colours.push_back(kTruth);
    styles.push_back(2);
    widths.push_back(2.5);
  }

  int colour = kFirstSeries;
  for (const PlotSeries& s : series) {
    std::vector<double> times(s.frames.size());
    for (size_t b = 0; b < times.size(); ++b)
      times[b] = (static_cast<double>(b) + 0.5) * blockSeconds;
    for (int32_t j = 0; j < s.sources; ++j) {
      std::vector<double> track(s.frames.size());
      for (size_t b = 0; b < track.size(); ++b) track[b] = s.frames[b][static_cast<size_t>(j)];
      plcol0(colour);
      plwidth(2.0);
      DrawTrack(times, track);
      labels.push_back(s.label +
                       (s.sources > 1 ? " slot " + std::to_string(j + 1) : std::string()));
      colours.push_back(colour);
      styles.push_back(1);
      widths.push_back(2.0);
      colour = kFirstSeries + (colour - kFirstSeries + 1) % kSeriesColours;
    }
  }

  // The legend sits to the right of the plot, centred on it, so that it never hides a track.
  const PLINT entries = static_cast<PLINT>(labels.size());
  std::vector<PLINT> options(labels.size(), PL_LEGEND_LINE), textColours(labels.size(), kInk);
  std::vector<PLINT> zeroInts(labels.size(), 0);
  std::vector<PLFLT> zeroFloats(labels.size(), 0.0), ones(labels.size(), 1.0);
  std::vector<const char*> texts, symbols(labels.size(), "");
  for (const std::string& l : labels) texts.push_back(l.c_str());
  if (entries > 0) {
    PLFLT legendWidth = 0.0, legendHeight = 0.0;
    // Many entries (several methods of the demo) get tighter lines so the legend fits the height.
    const PLFLT textScale = entries > 4 ? 0.7 : 0.8, textSpacing = entries > 4 ? 1.35 : 1.8;
    plwidth(1.0);
    pllegend(&legendWidth, &legendHeight, PL_LEGEND_BACKGROUND | PL_LEGEND_BOUNDING_BOX,
             PL_POSITION_RIGHT | PL_POSITION_OUTSIDE | PL_POSITION_VIEWPORT, 0.02, 0.0, 0.05,
             kBackground, kInk, 1, 0, 0, entries, options.data(), 1.0, textScale, textSpacing, 0.0,
             textColours.data(), texts.data(), zeroInts.data(), zeroInts.data(), zeroFloats.data(),
             ones.data(), colours.data(), styles.data(), widths.data(), zeroInts.data(),
             ones.data(), zeroInts.data(), symbols.data());
  }
  plend();
  output.Commit();
}

}  // namespace bearingscan
