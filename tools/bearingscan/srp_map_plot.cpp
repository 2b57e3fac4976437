/*
 * Turns the srp response map and the reported directions into one PNG: first the map as a heat
 * image, then the true track if there is one, then the directions, then axes and captions, each
 * layer painted over the one before. Blocks are rescaled one by one into image columns, merged
 * when there are many, and PLplot reads those columns through an array of pointers. PLplot works
 * on one global stream, so the order of calls matters: device, file, page and colours are set
 * before plinit. The drawing goes to a temporary path and is committed last.
 */
#include "srp_map_plot.h"

#include <plplot/plplot.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "safe_output.h"

namespace bearingscan {
namespace {

constexpr int kWidth = 1200;
constexpr int kHeight = 700;
// Wider recordings are drawn with neighbouring blocks merged (their largest value kept), so
// that the image stays about as wide as the picture.
constexpr size_t kMaxColumns = 1600;

// The values are indices into kPalette and PLplot's colour map 0, so both lists must keep the same
// order and length; the literal 4 in PlotSrpMap counts them too.
enum Colour { kBackground = 0, kInk = 1, kTruth = 2, kEstimate = 3 };
constexpr int kPalette[][3] = {{255, 255, 255}, {0, 0, 0}, {255, 255, 255}, {255, 60, 60}};

// Dark blue through teal and green to yellow: light where the response is high.
void SetHeatColours() {
  PLFLT position[] = {0.0, 0.35, 0.7, 1.0};
  PLFLT red[] = {0.08, 0.13, 0.45, 0.99};
  PLFLT green[] = {0.03, 0.45, 0.80, 0.91};
  PLFLT blue[] = {0.30, 0.56, 0.35, 0.15};
  plscmap1n(256);
  plscmap1l(1, 4, position, red, green, blue, nullptr);
}

void DrawPoints(const std::vector<PLFLT>& x, const std::vector<PLFLT>& y, PLINT symbol) {
  if (!x.empty()) plpoin(static_cast<PLINT>(x.size()), x.data(), y.data(), symbol);
}

}  // namespace

void PlotSrpMap(const std::string& path, const std::string& title, const SrpMapRecord& map,
                const Analysis& analysis, const std::optional<TruthTrack>& truth) {
  SafeOutput output(path);
  // At least 1, so that the divisions by the grid size hold for a map without points.
  const size_t points = static_cast<size_t>(std::max(map.points, 1));
  const size_t blocks = map.values.size() / points;
  const double blockSeconds =
      static_cast<double>(analysis.settings.blockLength) / analysis.sampleRate;
  const double duration = std::max(static_cast<double>(blocks) * blockSeconds, blockSeconds);

  // Each column scaled to 0 .. 1 over its own range: the map's level follows the sound, its
  // shape is what tells the directions.
  const size_t merge = std::max<size_t>(1, (blocks + kMaxColumns - 1) / kMaxColumns);
  // Rounded up so that a last, partly filled column is kept: 4000 blocks give merge = 5599 / 1600
  // = 3 and columns = 4002 / 3 = 1334. Without blocks one blank column remains.
  const size_t columns = std::max<size_t>(1, (blocks + merge - 1) / merge);
  std::vector<std::vector<PLFLT>> image(columns, std::vector<PLFLT>(points, 0.0));
  for (size_t b = 0; b < blocks; ++b) {
    const float* v = map.values.data() + b * points;
    const auto [low, high] = std::minmax_element(v, v + points);
    const double range = *high - *low;
    // Written as a negation so that a NaN range is skipped along with a flat block, which would
    // divide by zero.
    if (!(range > 0.0)) continue;
    for (size_t g = 0; g < points; ++g) {
      PLFLT& cell = image[b / merge][g];
      cell = std::max(cell, static_cast<PLFLT>((v[g] - *low) / range));
    }
  }
  std::vector<PLFLT*> rows(columns);
  // The pointers lead into image, which must not be resized from here on.
  for (size_t c = 0; c < columns; ++c) rows[c] = image[c].data();

  plsdev("pngcairo");
  plsfnam(output.temporaryPath().c_str());
  plspage(0.0, 0.0, kWidth, kHeight, 0, 0);
  plscmap0n(4);
  for (int i = 0; i < 4; ++i) plscol0(i, kPalette[i][0], kPalette[i][1], kPalette[i][2]);
  SetHeatColours();
  plinit();
  pladv(0);
  plschr(0.0, 1.0);
  plvpor(0.09, 0.95, 0.13, 0.87);
  // Direction of the last grid point: 181 points 1 degree apart end at -90 + 180 = 90.
  const double top = -90.0 + (static_cast<double>(points) - 1.0) * map.gridDegrees;
  plwind(0.0, duration, -90.0, 90.0);
  plimage(rows.data(), static_cast<PLINT>(columns), static_cast<PLINT>(points), 0.0,
          static_cast<double>(columns * merge) * blockSeconds, -90.0, top, 0.0, 1.0, 0.0, duration,
          -90.0, 90.0);

  if (truth) {
    plcol0(kTruth);
    std::vector<PLFLT> x, y;
    for (const auto& track : truth->degrees) {
      for (size_t i = 0; i < truth->times.size(); i += 5) {
        x.push_back(truth->times[i]);
        y.push_back(track[i]);
      }
    }
    DrawPoints(x, y, 1);
  }
  plcol0(kEstimate);
  std::vector<PLFLT> x, y;
  for (size_t b = 0; b < analysis.frames.size(); ++b) {
    for (int32_t s = 0; s < analysis.settings.numSources; ++s) {
      const double d = analysis.frames[b][static_cast<size_t>(s)];
      if (!std::isfinite(d) || d == kEmptySlot) continue;
      // The middle of the block, as a direction describes the whole block.
      x.push_back((static_cast<double>(b) + 0.5) * blockSeconds);
      y.push_back(d);
    }
  }
  DrawPoints(x, y, 1);

  plcol0(kInk);
  plwidth(1.0);
  plbox("bcnst", 0.0, 0, "bcnstv", 30.0, 3);
  const std::string caption =
      truth ? "map: light = high (each block scaled); red: srp directions; white: true"
            : "map: light = high (each block scaled); red: srp directions";
  pllab("time [s]", "direction [degrees]", "");
  plmtex("t", 2.2, 0.5, 0.5, title.c_str());
  plschr(0.0, 0.8);
  plmtex("t", 0.8, 0.5, 0.5, caption.c_str());
  // Ends the PLplot session and closes its file, so it has to come before the commit.
  plend();
  output.Commit();
}

}  // namespace bearingscan
