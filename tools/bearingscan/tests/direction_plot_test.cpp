// The picture is a valid PNG of the stated size, for analyses with and without a known truth.

#include "direction_plot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>

#include "command_runner.h"

namespace bearingscan {
namespace {

uint32_t BigEndian(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<uint8_t>(bytes[at + i]);
  return v;
}

// Frames of a source sweeping from -60 to 60 degrees, the second slot empty or steady.
std::vector<std::array<double, 4>> SweepFrames(size_t blocks, int32_t sources) {
  std::vector<std::array<double, 4>> frames(blocks);
  for (size_t b = 0; b < blocks; ++b) {
    frames[b] = {-60.0 + 120.0 * static_cast<double>(b) / static_cast<double>(blocks),
                 sources > 1 ? 35.0 : kEmptySlot, kEmptySlot, kEmptySlot};
  }
  return frames;
}

TEST(DirectionPlot, WritesAPngOfTheStatedSize) {
  commandtest::ScratchFolder folder;
  scenes::Scene scene;
  scene.seconds = 8.0;
  scene.sources = {{-60.0, 60.0, scenes::SignalKind::Speech},
                   {35.0, 35.0, scenes::SignalKind::Noise}};
  struct Case {
    int32_t sources;
    bool withTruth;
    size_t series;
  };
  for (const Case c : {Case{1, false, 1}, Case{2, true, 1}, Case{2, true, 3}}) {
    const std::string path = folder / "plot.png";
    std::vector<PlotSeries> series;
    for (size_t s = 0; s < c.series; ++s)
      series.push_back({"method " + std::to_string(s), SweepFrames(375, c.sources), c.sources});
    PlotDirections(path, "test", series, 1024.0 / 48000.0,
                   c.withTruth ? std::optional<TruthTrack>(TruthOf(scene)) : std::nullopt);
    const std::string png = commandtest::ReadFile(path);
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    EXPECT_EQ(BigEndian(png, 16), 1200u);
    EXPECT_EQ(BigEndian(png, 20), 700u);
    // A drawn picture, not an empty canvas, and it ends with the closing chunk.
    EXPECT_GT(png.size(), 10000u) << c.series;
    EXPECT_EQ(png.substr(png.size() - 8, 4), "IEND");
    // Nothing but the picture is left in the folder.
    EXPECT_EQ(commandtest::FolderEntries(folder.path()).size(), 1u);
  }
}

TEST(DirectionPlot, TracksKeepTheirSourceWhereTheSortedSlotsSwap) {
  // One source walks from -10 to +10 degrees, 4 a block, past another standing at 0.5: the
  // plug-in's slots are sorted, so slot 0 holds the walker before the crossing and the other
  // after it. A track follows each source (the nearest value alone would swap them at the
  // crossing: the walker's last -2 is nearer 0.5 than 2).
  PlotSeries series{"crossing", {}, 2};
  for (int b = 0; b < 6; ++b) {
    const double walker = -10.0 + 4.0 * b;
    series.frames.push_back({std::min(walker, 0.5), std::max(walker, 0.5), kEmptySlot, kEmptySlot});
  }
  const std::vector<std::vector<double>> tracks = TracksOf(series);
  ASSERT_EQ(tracks.size(), 2u);
  for (int b = 0; b < 6; ++b) {
    EXPECT_DOUBLE_EQ(tracks[0][static_cast<size_t>(b)], -10.0 + 4.0 * b) << b;
    EXPECT_DOUBLE_EQ(tracks[1][static_cast<size_t>(b)], 0.5) << b;
  }
}

TEST(DirectionPlot, NothingIsDrawnBeforeTheFirstEstimate) {
  // The slots hold the start-up 0 until the third block; the second slot never moves.
  Analysis a;
  a.sampleRate = 48000;
  a.settings.numSources = 2;
  a.settings.blockLength = 1024;
  a.frames = {{0.0, 0.0, kEmptySlot, kEmptySlot},
              {0.0, 0.0, kEmptySlot, kEmptySlot},
              {12.5, 0.0, kEmptySlot, kEmptySlot},
              {13.0, 0.0, kEmptySlot, kEmptySlot}};
  a.firstChanged = 2;
  a.firstEstimate = {2, -1, -1, -1};
  const std::vector<std::vector<double>> tracks = TracksOf(SeriesOf(a, "test"));
  size_t drawn = 0;
  for (const auto& track : tracks) {
    for (double y : track) drawn += std::isnan(y) ? 0 : 1;
  }
  EXPECT_EQ(drawn, 2u);
  EXPECT_DOUBLE_EQ(tracks[0][3], 13.0);
}

}  // namespace
}  // namespace bearingscan
