// The srp method in shoebox rooms of the room simulator: static speech sources at several
// reverberation times, and two sources at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "room_scene.h"
#include "scene_renderer.h"
#include "srp_runs.h"

namespace {

struct RoomCase {
  int32_t mics;
  double spacing;
  double degrees, distance;
};

// Four arrays and directions in a 6 x 5 x 3 m room, the array at the room's default place and
// turned 20 degrees, so that no source sits on a symmetry axis of the room.
constexpr RoomCase kCases[] = {
    {4, 0.05, -50.0, 2.0}, {8, 0.04, -15.0, 2.5}, {4, 0.045, 20.0, 2.2}, {8, 0.05, 45.0, 2.0}};

scenes::RoomScene SceneOf(const RoomCase& c, double rt60, uint32_t seed) {
  scenes::RoomScene scene;
  scene.room = scenes::RoomSize{6.0, 5.0, 3.0};
  scene.rt60 = rt60;
  scene.mics = c.mics;
  scene.spacing = c.spacing;
  scene.arrayYawDegrees = 20.0;
  scene.sampleRate = 16000;
  scene.seconds = 4.0;
  scene.seed = seed;
  scenes::RoomSceneSource source;
  source.startDegrees = source.endDegrees = c.degrees;
  source.distance = c.distance;
  source.signal = scenes::SignalKind::Speech;
  scene.sources = {source};
  return scene;
}

analysis::SrpSettings SettingsOf(const scenes::RoomScene& scene, int32_t sources) {
  analysis::SrpSettings s;
  s.mics = scene.mics;
  s.spacing = scene.spacing;
  s.sampleRate = scene.sampleRate;
  s.blockLength = 1024;
  s.sources = sources;
  return s;
}

// The mean absolute error over the blocks after the first half second that have a direction,
// and the share of those blocks that have one.
struct Score {
  double meanError;
  double covered;
};
Score ScoreOf(const srp_test::SrpRun& run, double truth, int32_t slot) {
  double sum = 0.0;
  int32_t n = 0, blocks = 0;
  for (size_t b = 0; b < run.directions.size(); ++b) {
    if ((b + 0.5) * run.blockSeconds < 0.5) continue;
    ++blocks;
    const double d = run.directions[b][slot];
    if (std::isnan(d)) continue;
    sum += std::fabs(d - truth);
    ++n;
  }
  return {n ? sum / n : 180.0, blocks ? static_cast<double>(n) / blocks : 0.0};
}

// Bounds set from the measured means of these four scenes at each RT60 (0.2 s: 0.23, 0.4 s:
// 0.43, 0.7 s: 0.62 degrees) with about half again as margin; every block after the start has
// a direction, since the averages carry over the short pauses of speech.
TEST(SrpRooms, StaticSpeechSourcesAtEachReverberationTime) {
  struct Group {
    double rt60, bound;
  };
  for (const Group g : {Group{0.2, 0.4}, Group{0.4, 0.7}, Group{0.7, 1.0}}) {
    double sum = 0.0;
    for (const RoomCase& c : kCases) {
      const scenes::RoomScene scene = SceneOf(c, g.rt60, 7);
      const srp_test::SrpRun run =
          srp_test::RunSrp(SettingsOf(scene, 1), scenes::RenderRoomScene(scene));
      const Score score = ScoreOf(run, c.degrees, 0);
      std::printf("RT60 %.1f s, %d microphones, %+.0f degrees: mean error %.2f, covered %.2f\n",
                  g.rt60, c.mics, c.degrees, score.meanError, score.covered);
      EXPECT_GT(score.covered, 0.95);
      sum += score.meanError;
    }
    EXPECT_LT(sum / std::size(kCases), g.bound) << "RT60 " << g.rt60;
  }
}

// Two speech sources 40 degrees apart or more, each found: the median error of its better slot
// over the blocks after the first second within 10 degrees.
TEST(SrpRooms, TwoSpeechSourcesAreBothFound) {
  struct Pair {
    int32_t mics;
    double rt60, a, b;
  };
  for (const Pair p : {Pair{4, 0.4, -40.0, 10.0}, Pair{8, 0.2, -55.0, 5.0}}) {
    scenes::RoomScene scene = SceneOf({p.mics, 0.05, p.a, 2.0}, p.rt60, 11);
    scenes::RoomSceneSource second = scene.sources[0];
    second.startDegrees = second.endDegrees = p.b;
    second.distance = 2.6;
    scene.sources.push_back(second);
    const srp_test::SrpRun run =
        srp_test::RunSrp(SettingsOf(scene, 2), scenes::RenderRoomScene(scene));
    for (double truth : {p.a, p.b}) {
      const double best = srp_test::BestSlotMedianError(run, truth, 1.0);
      EXPECT_LT(best, 10.0) << "RT60 " << p.rt60 << ": the source at " << truth;
      std::printf("RT60 %.1f s, sources %+.0f and %+.0f: median error at %+.0f %.2f\n", p.rt60, p.a,
                  p.b, truth, best);
    }
  }
}

}  // namespace
