// The room simulator against what the geometry and acoustics give: arrival times of the direct
// path and of each wall's reflection, Schroeder-measured reverberation times, agreement of an
// anechoic room with free-field plane waves, and reproducible rendering.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <vector>

#include "measured_delay.h"
#include "room_scene.h"
#include "scene_renderer.h"
#include "scene_simulator.h"

namespace scenes {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// The windowed sinc the simulator draws every path with, computed exactly here.
double ExactKernel(double x) {
  if (std::abs(x) >= kKernelHalfWidth) return 0.0;
  const double sinc = x == 0.0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
  return sinc * 0.5 * (1.0 + std::cos(std::numbers::pi * x / kKernelHalfWidth));
}

// Reverberation time from an impulse response, measured independently of the simulator's own
// calibration (a fitted line): Schroeder's backward integral, its level every sample,
// and the times at which it first falls below -5 and -35 dB (T30, extrapolated to 60 dB).
double SchroederT30(const std::vector<double>& response, int32_t rate) {
  std::vector<double> remaining(response.size() + 1, 0.0);
  for (size_t i = response.size(); i-- > 0;)
    remaining[i] = remaining[i + 1] + response[i] * response[i];
  double first = -1.0, second = -1.0;
  for (size_t i = 0; i < response.size(); ++i) {
    const double db = 10.0 * std::log10(remaining[i] / remaining[0]);
    if (first < 0.0 && db <= -5.0) first = static_cast<double>(i) / rate;
    if (second < 0.0 && db <= -35.0) second = static_cast<double>(i) / rate;
  }
  return 2.0 * (second - first);
}

TEST(RoomSimulator, DirectPathAndEachWallsReflectionArriveWhenTheGeometrySays) {
  const RoomSize size{6.0, 5.0, 3.0};
  const Point source{4.1, 1.7, 1.6};
  const std::vector<Point> mics = {{2.2, 3.1, 1.3}, {2.25, 3.1, 1.3}};
  const int32_t rate = 16000;
  // The images across each wall, written out: x = 0, x = L, y = 0, y = W, floor, ceiling.
  const std::vector<Point> images = {{-4.1, 1.7, 1.6}, {7.9, 1.7, 1.6},  {4.1, -1.7, 1.6},
                                     {4.1, 8.3, 1.6},  {4.1, 1.7, -1.6}, {4.1, 1.7, 4.4}};
  for (size_t wall = 0; wall < 6; ++wall) {
    // Only this wall reflects, so the response holds exactly two paths.
    Room room;
    room.size = size;
    room.walls.fill(0.0);
    room.walls[wall] = 0.8;
    const double reference = 2.0;
    const auto responses = RoomResponses(room, source, mics, rate, reference);
    for (size_t m = 0; m < mics.size(); ++m) {
      const double direct = Distance(source, mics[m]), reflected = Distance(images[wall], mics[m]);
      const double t0 = direct / kSpeedOfSound * rate, t1 = reflected / kSpeedOfSound * rate;
      const std::vector<double>& r = responses[m];
      ASSERT_GT(r.size(), static_cast<size_t>(t1) + kKernelHalfWidth) << "wall " << wall;
      double worst = 0.0;
      for (size_t i = 0; i < r.size(); ++i) {
        const double x = static_cast<double>(i);
        const double expected = reference / direct * ExactKernel(x - t0) +
                                0.8 * reference / reflected * ExactKernel(x - t1);
        worst = std::max(worst, std::abs(r[i] - expected));
      }
      EXPECT_LT(worst, 1e-5) << "wall " << wall << " microphone " << m;
    }
  }
}

TEST(RoomSimulator, ReverberationTimeMeasuredFromTheResponseIsTheRequestedOne) {
  const int32_t rate = 16000;
  for (const RoomSize size :
       {RoomSize{6.0, 5.0, 3.0}, RoomSize{4.0, 3.0, 2.5}, RoomSize{9.0, 7.0, 3.2}}) {
    for (double rt60 : {0.2, 0.4, 0.7, 1.0}) {
      RoomScene scene;
      scene.room = size;
      scene.rt60 = rt60;
      const Room room = RoomOf(scene);
      const Point centre = DefaultArrayCentre(size);
      const Point source{centre.x + 1.1, centre.y - 0.9, centre.z + 0.4};
      const auto responses = RoomResponses(room, source, {centre}, rate, 1.0);
      const double measured = SchroederT30(responses[0], rate);
      std::printf("RT60 %.1f s in %g x %g x %g m: measured %.3f s\n", rt60, size.length, size.width,
                  size.height, measured);
      EXPECT_NEAR(measured, rt60, 0.15 * rt60)
          << size.length << " x " << size.width << " x " << size.height << " m";
    }
  }
}

TEST(RoomSimulator, NoReflectionsAtFarRangeIsAPlaneWave) {
  // A room so large and a source so far that the wave is plane across the array; its delays
  // must agree with the plane-wave simulator's exact ones.
  for (double degrees : {-70.0, -25.0, 0.0, 12.5, 48.0}) {
    RoomScene room;
    room.room = RoomSize{1000.0, 1000.0, 1000.0};
    room.rt60 = 0.0;
    room.mics = 4;
    room.spacing = 0.05;
    room.sampleRate = 48000;
    room.seconds = 1.7;
    room.snrDb = kInf;
    RoomSceneSource source;
    source.startDegrees = source.endDegrees = degrees;
    source.distance = 400.0;
    source.signal = SignalKind::Speech;
    room.sources = {source};
    ASSERT_FALSE(CheckRoomScene(room).has_value());
    const auto roomChannels = RenderRoomScene(room);

    Scene free;
    free.mics = 4;
    free.spacing = 0.05;
    free.sampleRate = 48000;
    free.seconds = 0.5;
    free.snrDb = kInf;
    free.sources = {{degrees, degrees, SignalKind::Speech}};
    const auto freeChannels = RenderScene(free);
    // The direct path takes 400 m / c; only the part after it has arrived is compared.
    const size_t start = static_cast<size_t>(400.0 / kSpeedOfSound * 48000) + 64;
    auto tail = [start](const std::vector<double>& x) {
      return std::vector<double>(x.begin() + static_cast<long>(start), x.end());
    };
    for (size_t m = 1; m < 4; ++m) {
      const double roomDelay = MeasureDelay(tail(roomChannels[0]), tail(roomChannels[m]), 24);
      const double freeDelay = MeasureDelay(freeChannels[0], freeChannels[m], 24);
      EXPECT_NEAR(roomDelay, freeDelay, 0.01) << degrees << " degrees, microphone " << m;
    }
  }
}

RoomScene BusyScene() {
  RoomScene scene;
  scene.room = RoomSize{5.0, 4.0, 2.8};
  scene.rt60 = 0.2;
  scene.mics = 3;
  scene.spacing = 0.045;
  scene.arrayCentre = Point{2.0, 1.8, 1.2};
  scene.arrayYawDegrees = 20.0;
  scene.sampleRate = 16000;
  scene.seconds = 0.8;
  scene.snrDb = 20.0;
  scene.diffuseSnrDb = 15.0;
  scene.seed = 7;
  RoomSceneSource still;
  still.startDegrees = still.endDegrees = 30.0;
  still.distance = 1.5;
  still.bursts = true;
  RoomSceneSource moving;
  moving.startDegrees = -40.0;
  moving.endDegrees = 10.0;
  moving.distance = 1.2;
  moving.signal = SignalKind::Noise;
  scene.sources = {still, moving};
  return scene;
}

TEST(RoomSimulator, SameSceneAndSeedGiveTheSameSamplesInAnyChunks) {
  const RoomScene scene = BusyScene();
  ASSERT_FALSE(CheckRoomScene(scene).has_value());
  const auto whole = RenderRoomScene(scene);
  ASSERT_EQ(whole.size(), 3u);
  ASSERT_EQ(whole[0].size(), 12800u);
  EXPECT_EQ(whole, RenderRoomScene(scene));

  // Rendered again in uneven chunks: the same samples before normalisation.
  SceneRenderer a(scene), b(scene);
  std::vector<double> bulk, piece, pieces;
  while (a.Render(100000, bulk) > 0) break;
  for (size_t chunk : {1u, 7u, 500u, 3000u}) {
    b.Render(chunk, piece);
    pieces.insert(pieces.end(), piece.begin(), piece.end());
  }
  while (b.Render(4093, piece) > 0) pieces.insert(pieces.end(), piece.begin(), piece.end());
  EXPECT_EQ(bulk, pieces);
  a.Rewind();
  std::vector<double> again;
  a.Render(100000, again);
  EXPECT_EQ(bulk, again);

  RoomScene other = scene;
  other.seed = 8;
  EXPECT_NE(whole, RenderRoomScene(other));
}

TEST(RoomSimulator, BurstsAreSilentBetweenTheirSoundingIntervals) {
  RoomScene scene;
  scene.room = RoomSize{6.0, 5.0, 3.0};
  scene.rt60 = 0.0;
  scene.sampleRate = 16000;
  scene.seconds = 6.0;
  scene.snrDb = kInf;
  RoomSceneSource source;
  source.startDegrees = source.endDegrees = -20.0;
  source.distance = 2.5;
  source.signal = SignalKind::Noise;
  source.bursts = true;
  scene.sources = {source};
  const auto channels = RenderRoomScene(scene);
  const std::vector<Interval> sounding = SoundingIntervals(scene, 0);
  ASSERT_GE(sounding.size(), 2u);
  // Each interval starts after the direct path has travelled.
  EXPECT_NEAR(sounding[0].start - BurstIntervals(6.0, 1, 0)[0].start, 2.5 / kSpeedOfSound, 1e-12);
  const double margin = 0.003;  // the kernel's reach and the far microphones' extra path
  double inside = 0.0, outside = 0.0;
  size_t insideCount = 0, outsideCount = 0;
  for (size_t t = 0; t < channels[0].size(); ++t) {
    const double time = static_cast<double>(t) / 16000.0;
    bool in = false, near = false;
    for (const Interval& i : sounding) {
      in = in || (time > i.start + 0.01 && time < i.end - 0.01);
      near = near || (time > i.start - margin && time < i.end + margin);
    }
    const double v = channels[1][t] * channels[1][t];
    if (in) {
      inside += v;
      ++insideCount;
    } else if (!near) {
      outside += v;
      ++outsideCount;
    }
  }
  ASSERT_GT(outsideCount, 0u);
  EXPECT_GT(inside / insideCount, 1e-3);
  EXPECT_LT(outside / outsideCount, 1e-9 * inside / insideCount);
}

TEST(RoomSimulator, ImpossibleScenesAreNamed) {
  struct Case {
    void (*change)(RoomScene&);
    SceneProblem::Part part;
    size_t source = 0;
  };
  const Case cases[] = {
      {[](RoomScene& s) { s.room->height = 0.0; }, SceneProblem::Room},
      {[](RoomScene& s) { s.rt60 = 5.0; }, SceneProblem::Rt60},
      {[](RoomScene& s) {
         s.room = RoomSize{1.0, 1.0, 1.0};
         s.rt60 = 2.9;
       },
       SceneProblem::Rt60},
      {[](RoomScene& s) {
         s.arrayCentre = Point{-1.0, 2.0, 1.3};
       },
       SceneProblem::ArrayPosition},
      {[](RoomScene& s) { s.spacing = 3.0; }, SceneProblem::Spacing},
      {[](RoomScene& s) { s.sources[1].distance = 9.0; }, SceneProblem::Source, 1},
      {[](RoomScene& s) { s.sources[0].height = 2.7; }, SceneProblem::Source},
  };
  ASSERT_FALSE(CheckRoomScene(BusyScene()).has_value());
  for (const Case& c : cases) {
    RoomScene scene = BusyScene();
    c.change(scene);
    const auto problem = CheckRoomScene(scene);
    ASSERT_TRUE(problem.has_value());
    EXPECT_EQ(problem->part, c.part) << problem->message;
    if (c.part == SceneProblem::Source) {
      EXPECT_EQ(problem->source, c.source);
    }
  }
}

}  // namespace
}  // namespace scenes
