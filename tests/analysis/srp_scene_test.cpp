// The srp method on simulated plane waves: static single sources within a degree, two
// sources at least 30 degrees apart both found, crossing sources in their own slots, nothing
// before the first active block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "scene_simulator.h"
#include "srp_runs.h"

namespace {

using analysis::SrpSettings;

SrpSettings SettingsFor(const scenes::Scene& scene, int32_t sources) {
  SrpSettings s;
  s.mics = scene.mics;
  s.spacing = scene.spacing;
  s.sampleRate = scene.sampleRate;
  s.blockLength = 1024;
  s.sources = sources;
  return s;
}

struct StaticCase {
  int32_t mics, rate;
  double spacing, degrees;
  bool perBaseline;
};

// Every output after the first half second, when the averages have settled, lies within a
// degree: the map is steered with exact delays and its peak refined between 1-degree grid
// points by a parabola, whose bias on a smooth peak is a small fraction of a step.
TEST(SrpScenes, StaticSingleSourcesWithinADegree) {
  const StaticCase cases[] = {
      {2, 16000, 0.05, 20.0, false}, {4, 16000, 0.05, -35.0, false}, {4, 16000, 0.04, 0.0, false},
      {8, 16000, 0.04, 55.0, false}, {8, 16000, 0.05, -70.0, false}, {4, 48000, 0.05, 70.0, false},
      {8, 48000, 0.05, -8.0, false}, {16, 16000, 0.05, 30.0, false}, {8, 16000, 0.05, -40.0, true},
      {16, 48000, 0.04, 12.0, true},
  };
  for (const StaticCase& c : cases) {
    scenes::Scene scene;
    scene.mics = c.mics;
    scene.spacing = c.spacing;
    scene.sampleRate = c.rate;
    scene.seconds = 1.5;
    scene.sources = {{c.degrees, c.degrees}};
    SrpSettings s = SettingsFor(scene, 1);
    if (c.perBaseline) s.pairMemoryCap = 0;
    ASSERT_EQ(analysis::LayoutOf(s).perBaseline, c.perBaseline);
    const srp_test::SrpRun run = srp_test::RunSrp(s, scenes::RenderScene(scene));
    int32_t checked = 0;
    for (size_t b = 0; b < run.directions.size(); ++b) {
      if (b * run.blockSeconds < 0.5) continue;
      ++checked;
      EXPECT_NEAR(run.directions[b][0], c.degrees, 1.0)
          << c.mics << " mics at " << c.rate << " Hz, block " << b;
    }
    EXPECT_GT(checked, 10);
  }
}

// Over the last second, each source's median error in its best slot is within three degrees:
// each peak is pulled towards the other by the other's main lobe, by up to about 2.5 degrees
// on four microphones with sources 30 degrees apart (measured).
TEST(SrpScenes, TwoSourcesThirtyDegreesApartAreBothFound) {
  struct Case {
    int32_t mics, rate;
    double a, b;
  };
  for (const Case c : {Case{4, 16000, -40.0, -10.0}, Case{8, 16000, 15.0, 50.0},
                       Case{4, 48000, -20.0, 30.0}, Case{8, 16000, -60.0, 0.0}}) {
    scenes::Scene scene;
    scene.mics = c.mics;
    scene.sampleRate = c.rate;
    scene.seconds = 3.0;
    scene.sources = {{c.a, c.a}, {c.b, c.b}};
    const srp_test::SrpRun run =
        srp_test::RunSrp(SettingsFor(scene, 2), scenes::RenderScene(scene));
    for (double truth : {c.a, c.b}) {
      const double best = srp_test::BestSlotMedianError(run, truth, scene.seconds - 1.0);
      EXPECT_LT(best, 3.0) << c.mics << " mics, sources " << c.a << " and " << c.b << ": source at "
                           << truth;
    }
  }
}

// Two talkers who take turns, overlapping a little: the slot of each source averages mostly
// the sub-frames its own source dominates, so that neither is pulled towards the other. The
// mean error of the nearer slot after 2 s is at most 0.44 degrees on four microphones
// (measured; 0.68 to 1.56, four of the six sources above 0.8, when all are placed on the merged
// averages).
TEST(SrpScenes, TalkersTakingTurnsAreNotPulledTogether) {
  struct Case {
    int32_t mics;
    double a, b;
  };
  for (const Case c :
       {Case{4, -20.0, 30.0}, Case{4, 10.0, 45.0}, Case{4, -50.0, -15.0}, Case{8, 0.0, 25.0}}) {
    // Each source rendered alone and gated: a sounds for 0-2 s and 3-4.5 s, b for 1.5-3.5 s and
    // 4.5-6 s.
    std::vector<std::vector<double>> sum;
    const double on[2][2][2] = {{{0.0, 2.0}, {3.0, 4.5}}, {{1.5, 3.5}, {4.5, 6.0}}};
    for (int32_t i = 0; i < 2; ++i) {
      scenes::Scene one;
      one.mics = c.mics;
      one.sampleRate = 16000;
      one.seconds = 6.0;
      one.seed = 7 + i;
      const double degrees = i == 0 ? c.a : c.b;
      one.sources = {{degrees, degrees, scenes::SignalKind::Speech}};
      std::vector<std::vector<double>> channels = scenes::RenderScene(one);
      if (sum.empty()) sum.assign(channels.size(), std::vector<double>(channels[0].size(), 0.0));
      for (size_t m = 0; m < channels.size(); ++m) {
        for (size_t t = 0; t < channels[m].size(); ++t) {
          const double seconds = static_cast<double>(t) / one.sampleRate;
          bool sounding = false;
          for (const auto& span : on[i])
            sounding = sounding || (seconds >= span[0] && seconds < span[1]);
          if (sounding) sum[m][t] += channels[m][t];
        }
      }
    }
    scenes::Scene scene;
    scene.mics = c.mics;
    scene.sampleRate = 16000;
    const srp_test::SrpRun run = srp_test::RunSrp(SettingsFor(scene, 2), sum);
    for (double truth : {c.a, c.b}) {
      double total = 0.0;
      int32_t n = 0;
      for (size_t b = 0; b < run.directions.size(); ++b) {
        if (b * run.blockSeconds < 2.0) continue;
        const double s0 = run.directions[b][0], s1 = run.directions[b][1];
        total += std::min(std::fabs(s0 - truth), std::fabs(s1 - truth));
        ++n;
      }
      EXPECT_LT(total / n, 0.8) << c.mics << " mics, sources " << c.a << " and " << c.b
                                << ": source at " << truth;
    }
  }
}

// Two sources sweep past each other, from -45 to +45 and back. Wherever they are more than 20
// degrees apart, each slot is nearer its own source than the other one.
TEST(SrpScenes, CrossingSourcesKeepTheirSlots) {
  scenes::Scene scene;
  scene.mics = 8;
  scene.sampleRate = 16000;
  scene.seconds = 8.0;
  scene.sources = {{-45.0, 45.0}, {45.0, -45.0}};
  const srp_test::SrpRun run = srp_test::RunSrp(SettingsFor(scene, 2), scenes::RenderScene(scene));
  int32_t checked = 0, kept = 0;
  for (size_t b = 0; b < run.directions.size(); ++b) {
    const double t = (b + 0.5) * run.blockSeconds;
    const double a = scenes::TrueDirection(scene, 0, t), c = scenes::TrueDirection(scene, 1, t);
    if (t < 1.0 || std::fabs(a - c) < 20.0) continue;
    const double s0 = run.directions[b][0], s1 = run.directions[b][1];
    ++checked;
    if (std::fabs(s0 - a) < std::fabs(s0 - c) && std::fabs(s1 - c) < std::fabs(s1 - a)) ++kept;
  }
  EXPECT_GT(checked, 50);
  EXPECT_GE(kept, checked * 95 / 100) << kept << " of " << checked;
}

// Silence, then a source: no direction at all (never a start-up 0) until sound arrives, and
// inactive blocks change nothing.
TEST(SrpScenes, NoDirectionBeforeTheFirstActiveBlock) {
  scenes::Scene scene;
  scene.mics = 4;
  scene.sampleRate = 16000;
  scene.seconds = 1.0;
  scene.sources = {{25.0, 25.0}};
  std::vector<std::vector<double>> channels = scenes::RenderScene(scene);
  const size_t silence = 16000;
  for (auto& ch : channels) ch.insert(ch.begin(), silence, 0.0);
  const srp_test::SrpRun run = srp_test::RunSrp(SettingsFor(scene, 1), channels);
  const size_t quiet = silence / 1024;
  for (size_t b = 0; b < quiet; ++b) {
    EXPECT_FALSE(run.active[b]) << b;
    EXPECT_TRUE(std::isnan(run.directions[b][0])) << b;
  }
  EXPECT_NEAR(run.directions.back()[0], 25.0, 1.0);
}

}  // namespace
