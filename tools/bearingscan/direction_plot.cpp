#include "direction_plot.h"

#include <plplot/plplot.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <numeric>

#include "command_errors.h"
#include "safe_output.h"

namespace bearingscan {
namespace {

constexpr int kWidth = 1200;
constexpr int kSinglePanelHeight = 700;
constexpr int kPanelHeight = 300;  // each panel of a picture with several
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
// The largest change of direction per block taken as a source's own movement.
constexpr double kMaxStep = 5.0;
constexpr double kNewTrackCost = 30.0 * 30.0;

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

bool Drawn(double y) { return y >= -90.0 && y <= 90.0; }

// Draws a track as line pieces, broken wherever there is no direction.
void DrawTrack(const std::vector<double>& x, const std::vector<double>& y) {
  std::vector<PLFLT> px, py;
  auto flush = [&] {
    if (px.size() >= 2) plline(static_cast<PLINT>(px.size()), px.data(), py.data());
    if (px.size() == 1) plpoin(1, px.data(), py.data(), 1);
    px.clear();
    py.clear();
  };
  for (size_t i = 0; i < x.size(); ++i) {
    if (!Drawn(y[i])) {
      flush();
      continue;
    }
    px.push_back(x[i]);
    py.push_back(y[i]);
  }
  flush();
}

// The last drawn value of a track and the step before it, for the matching below.
struct Course {
  double last = kNone;
  double step = 0.0;
};

void DrawPanel(const PlotPanel& panel, double duration, double top, double bottom,
               double characterScale) {
  plschr(0.0, characterScale);
  plvpor(0.1, 0.77, bottom, top);
  plwind(0.0, duration, -90.0, 90.0);
  plcol0(kGrid);
  plwidth(1.0);
  plbox("g", 0.0, 0, "g", 30.0, 0);
  plcol0(kInk);
  plbox("bcnst", 0.0, 0, "bcnstv", 30.0, 3);
  pllab("time [s]", "direction [degrees]", panel.title.c_str());

  std::vector<std::string> labels;
  std::vector<PLINT> colours, styles;
  std::vector<PLFLT> widths;

  if (panel.truth) {
    const TruthTrack& truth = *panel.truth;
    plcol0(kTruth);
    plwidth(2.5);
    pllsty(2);
    for (const auto& track : truth.degrees) DrawTrack(truth.times, track);
    pllsty(1);
    // Each true line is numbered by its source where it ends, inside the plot.
    plschr(0.0, 0.75 * characterScale);
    for (size_t s = 0; s < truth.degrees.size(); ++s) {
      const std::vector<double>& track = truth.degrees[s];
      for (size_t i = track.size(); i-- > 0;) {
        if (!Drawn(track[i])) continue;
        const std::string text = "source " + std::to_string(s + 1);
        const double y = std::clamp(track[i] + 4.0, -85.0, 85.0);
        plptex(truth.times[i], y, 1.0, 0.0, 1.0, text.c_str());
        break;
      }
    }
    plschr(0.0, characterScale);
    labels.push_back("true direction");
    colours.push_back(kTruth);
    styles.push_back(2);
    widths.push_back(2.5);
  }

  int colour = kFirstSeries;
  for (const PlotSeries& s : panel.series) {
    std::vector<double> times(s.frames.size());
    for (size_t b = 0; b < times.size(); ++b)
      times[b] = (static_cast<double>(b) + 0.5) * panel.blockSeconds;
    const std::vector<std::vector<double>> tracks = TracksOf(s);
    for (size_t k = 0; k < tracks.size(); ++k) {
      plcol0(colour);
      plwidth(2.0);
      DrawTrack(times, tracks[k]);
      labels.push_back(s.label + (tracks.size() > 1 ? " track " + std::to_string(k + 1) : ""));
      colours.push_back(colour);
      styles.push_back(1);
      widths.push_back(2.0);
      colour = kFirstSeries + (colour - kFirstSeries + 1) % kSeriesColours;
    }
  }

  // The legend sits to the right of the plot, centred on it, so that it never hides a track.
  const PLINT entries = static_cast<PLINT>(labels.size());
  if (entries == 0) return;
  std::vector<PLINT> options(labels.size(), PL_LEGEND_LINE), textColours(labels.size(), kInk);
  std::vector<PLINT> zeroInts(labels.size(), 0);
  std::vector<PLFLT> zeroFloats(labels.size(), 0.0), ones(labels.size(), 1.0);
  std::vector<const char*> texts, symbols(labels.size(), "");
  for (const std::string& l : labels) texts.push_back(l.c_str());
  PLFLT legendWidth = 0.0, legendHeight = 0.0;
  // Many entries get tighter lines so that the legend fits the height. The legend's text scale
  // is relative to the page's default size, not to the scale set above.
  const PLFLT textScale = (entries > 4 ? 0.7 : 0.8) * characterScale;
  const PLFLT textSpacing = entries > 4 ? 1.35 : 1.8;
  plwidth(1.0);
  pllegend(&legendWidth, &legendHeight, PL_LEGEND_BACKGROUND | PL_LEGEND_BOUNDING_BOX,
           PL_POSITION_RIGHT | PL_POSITION_OUTSIDE | PL_POSITION_VIEWPORT, 0.02, 0.0, 0.05,
           kBackground, kInk, 1, 0, 0, entries, options.data(), 1.0, textScale, textSpacing, 0.0,
           textColours.data(), texts.data(), zeroInts.data(), zeroInts.data(), zeroFloats.data(),
           ones.data(), colours.data(), styles.data(), widths.data(), zeroInts.data(), ones.data(),
           zeroInts.data(), symbols.data());
}

}  // namespace

PlotSeries SeriesOf(const Analysis& a, const std::string& label) {
  PlotSeries series{label, a.frames, a.settings.numSources};
  for (size_t b = 0; b < series.frames.size(); ++b) {
    for (int32_t j = 0; j < kMaxSources; ++j)
      series.frames[b][static_cast<size_t>(j)] = DirectionOf(a, b, j).value_or(kNone);
  }
  return series;
}

std::vector<std::vector<double>> TracksOf(const PlotSeries& s) {
  const size_t k = static_cast<size_t>(std::clamp(s.sources, 1, kMaxSources));
  std::vector<std::vector<double>> tracks(k, std::vector<double>(s.frames.size(), kNone));
  std::vector<Course> courses(k);
  std::vector<size_t> order(k), best(k);
  for (size_t b = 0; b < s.frames.size(); ++b) {
    // Every assignment of the block's slots to the tracks (at most 4! = 24) is scored by the
    // squared distances to where each track was heading; the cheapest wins, ties to slot order.
    std::iota(order.begin(), order.end(), 0);
    double bestCost = std::numeric_limits<double>::infinity();
    do {
      double cost = 0.0;
      for (size_t t = 0; t < k; ++t) {
        const double value = s.frames[b][order[t]];
        const Course& c = courses[t];
        if (!Drawn(value)) continue;
        // Starting a track costs as much as a large jump, so that a value continues the
        // track it belongs to rather than an empty one.
        if (std::isnan(c.last)) {
          cost += kNewTrackCost;
          continue;
        }
        // A jump (an outlier, a lost source) says nothing about where the track goes next.
        const double expected = c.last + (std::abs(c.step) <= kMaxStep ? c.step : 0.0);
        cost += (value - expected) * (value - expected);
      }
      if (cost < bestCost) {
        bestCost = cost;
        best = order;
      }
    } while (std::next_permutation(order.begin(), order.end()));
    for (size_t t = 0; t < k; ++t) {
      const double value = s.frames[b][best[t]];
      if (!Drawn(value)) continue;
      tracks[t][b] = value;
      Course& c = courses[t];
      c.step = std::isnan(c.last) ? 0.0 : value - c.last;
      c.last = value;
    }
  }
  return tracks;
}

void CheckPlotOutput(const std::string& path) {
  if (std::filesystem::path(path).extension() != ".png")
    throw UsageError("--plot " + path + " must end in .png");
  if (!CairoDriverPresent())
    throw InputError("cannot write '" + path + "': PLplot's cairo driver (pngcairo) is missing");
  SafeOutput probe(path);
}

void PlotDirections(const std::string& path, const std::vector<PlotPanel>& panels) {
  if (!CairoDriverPresent())
    throw InputError("cannot write '" + path + "': PLplot's cairo driver (pngcairo) is missing");
  SafeOutput output(path);

  // Every panel shares the time axis of the longest.
  double duration = 0.0;
  for (const PlotPanel& panel : panels) {
    for (const PlotSeries& s : panel.series)
      duration = std::max(duration, static_cast<double>(s.frames.size()) * panel.blockSeconds);
    if (panel.truth && !panel.truth->times.empty())
      duration = std::max(duration, panel.truth->times.back());
  }
  if (!(duration > 0.0)) duration = 1.0;

  const int count = std::max<int>(1, static_cast<int>(panels.size()));
  const int height = count == 1 ? kSinglePanelHeight : 100 + kPanelHeight * count;
  plsdev("pngcairo");
  plsfnam(output.temporaryPath().c_str());
  plspage(0.0, 0.0, kWidth, height, 0, 0);
  plscmap0n(kFirstSeries + kSeriesColours);
  for (int i = 0; i < kFirstSeries + kSeriesColours; ++i)
    plscol0(i, kPalette[i][0], kPalette[i][1], kPalette[i][2]);
  plinit();
  pladv(0);
  // Panels stacked from the top, each with room for its title above and its axis labels below.
  if (count == 1) {
    DrawPanel(panels.front(), duration, 0.91, 0.13, 1.0);
  } else {
    const double share = 1.0 / count;
    const double titleRoom = 45.0 / height, labelRoom = 75.0 / height;
    // PLplot sizes characters by the page's mean side, so a taller page of more panels takes a
    // smaller scale to keep the text as large as on a picture of three.
    const double characterScale = 0.9 * (kWidth + kSinglePanelHeight) / (kWidth + height);
    for (int i = 0; i < count; ++i) {
      const double panelTop = 1.0 - share * i;
      DrawPanel(panels[static_cast<size_t>(i)], duration, panelTop - titleRoom,
                panelTop - share + labelRoom, characterScale);
    }
  }
  plend();
  output.Commit();
}

void PlotDirections(const std::string& path, const std::string& title,
                    const std::vector<PlotSeries>& series, double blockSeconds,
                    const std::optional<TruthTrack>& truth) {
  PlotDirections(path, {PlotPanel{title, series, blockSeconds, truth}});
}

}  // namespace bearingscan
