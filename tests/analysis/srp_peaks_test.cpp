// Picking peaks from a map: the highest local maxima, their separation, parabolic refinement;
// moving them to the maxima of a sharper map nearby; a nearly as high maximum farther out; the
// outer edge of a lobe.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "analysis/srp_peaks.h"

namespace {

// A map on a 1-degree grid holding a sum of bumps exp(-((theta - c) / w)^2) of given heights.
struct Bump {
  double centre, width, height;
};
std::vector<double> MapOf(std::initializer_list<Bump> bumps) {
  std::vector<double> map(181, 0.0);
  for (int32_t g = 0; g < 181; ++g) {
    for (const Bump& b : bumps) {
      const double x = (-90.0 + g - b.centre) / b.width;
      map[g] += b.height * std::exp(-x * x);
    }
  }
  return map;
}

int32_t Pick(const std::vector<double>& map, int32_t wanted, double separation, double* out,
             double grid = 1.0) {
  std::vector<int32_t> scratch(map.size());
  return analysis::PickPeaks(map.data(), static_cast<int32_t>(map.size()), grid, wanted, separation,
                             scratch.data(), out);
}

TEST(SrpPeaks, HighestFirstRefinedBetweenGridPoints) {
  double out[4] = {};
  ASSERT_EQ(Pick(MapOf({{-30.3, 8.0, 1.0}, {41.6, 8.0, 2.0}}), 2, 10.0, out), 2);
  // A Gaussian is close to a parabola near its top: within a tenth of a step.
  EXPECT_NEAR(out[0], 41.6, 0.1);
  EXPECT_NEAR(out[1], -30.3, 0.1);
}

TEST(SrpPeaks, AParabolaIsRefinedExactly) {
  std::vector<double> map(91);
  for (size_t g = 0; g < map.size(); ++g) {
    const double theta = -90.0 + 2.0 * static_cast<double>(g);
    map[g] = 100.0 - (theta - 13.7) * (theta - 13.7);
  }
  double out[1] = {};
  ASSERT_EQ(Pick(map, 1, 10.0, out, 2.0), 1);
  EXPECT_NEAR(out[0], 13.7, 1e-9);
}

TEST(SrpPeaks, CloserThanTheSeparationIsSkipped) {
  double out[4] = {};
  // Three peaks: 0 (highest), 6 (second), 40 (lowest). With 10 degrees the peak at 6 is skipped.
  const auto map = MapOf({{0.0, 1.5, 3.0}, {6.0, 1.5, 2.0}, {40.0, 1.5, 1.0}});
  ASSERT_EQ(Pick(map, 2, 10.0, out), 2);
  EXPECT_NEAR(out[0], 0.0, 0.1);
  EXPECT_NEAR(out[1], 40.0, 0.1);
  ASSERT_EQ(Pick(map, 2, 5.0, out), 2);
  EXPECT_NEAR(out[1], 6.0, 0.2);
}

TEST(SrpPeaks, FewerMaximaThanWantedAndFlatMaps) {
  double out[4] = {7.0, 7.0, 7.0, 7.0};
  EXPECT_EQ(Pick(MapOf({{20.0, 10.0, 1.0}}), 3, 10.0, out), 1);
  EXPECT_EQ(out[1], 7.0);  // left alone
  EXPECT_EQ(Pick(std::vector<double>(181, 0.5), 2, 10.0, out), 0);
}

TEST(SrpPeaks, TheEndsCount) {
  double out[2] = {};
  // Rising all the way to +90: the maximum is the end point itself, not refined.
  std::vector<double> map(181);
  for (size_t g = 0; g < map.size(); ++g) map[g] = static_cast<double>(g);
  ASSERT_EQ(Pick(map, 2, 10.0, out), 1);
  EXPECT_EQ(out[0], 90.0);
}

void Refine(const std::vector<double>& map, double* directions, int32_t count,
            double separation = 10.0) {
  analysis::RefinePeaks(map.data(), static_cast<int32_t>(map.size()), 1.0, 20.0, separation,
                        directions, count);
}

TEST(SrpPeaks, RefiningMovesToTheHighestMaximumWithinReach) {
  struct Case {
    const char* what;
    double from;
    double expected;
  };
  // Sharp maxima at -40 (low), -25 (high) and +50; nothing else.
  const auto sharp = MapOf({{-40.0, 2.0, 0.5}, {-25.3, 2.0, 1.0}, {50.0, 2.0, 1.0}});
  const Case cases[] = {
      {"the higher of two within reach", -35.0, -25.3},
      {"the only one within reach", 32.0, 50.0},
      {"none within reach: stays", 5.0, 5.0},
      {"reach is inclusive of its end", 70.0, 50.0},
  };
  for (const Case& c : cases) {
    double d[1] = {c.from};
    Refine(sharp, d, 1);
    EXPECT_NEAR(d[0], c.expected, 0.1) << c.what;
  }
}

TEST(SrpPeaks, RefiningKeepsTheSeparationFromStrongerPeaks) {
  // Peaks at +14 and +2, each looking within 6 degrees: the first moves to the sharp maximum at
  // +11.5, the second may not follow to the one at +7, closer than 10 degrees to it.
  const auto sharp = MapOf({{11.5, 1.0, 1.0}, {7.0, 1.0, 0.8}});
  double d[2] = {14.0, 2.0};
  Refine(sharp, d, 2);
  EXPECT_NEAR(d[0], 11.5, 0.1);
  EXPECT_EQ(d[1], 2.0);
  // With no separation asked for both move.
  d[0] = 14.0;
  d[1] = 2.0;
  Refine(sharp, d, 2, 0.0);
  EXPECT_NEAR(d[0], 11.5, 0.1);
  EXPECT_NEAR(d[1], 7.0, 0.1);
}

TEST(SrpPeaks, RefiningStaysInItsHalfOfTheGap) {
  // Peaks at -10 and +10 of a merged lobe; the sharp map's maxima at +2 and +30. The peak at
  // -10 may look only up to 0, the one at +10 only down to 0: +2 is beyond the first's reach.
  const auto sharp = MapOf({{2.0, 1.5, 1.0}, {30.0, 1.5, 0.8}});
  double d[2] = {-10.0, 10.0};
  Refine(sharp, d, 2, 0.0);
  EXPECT_EQ(d[0], -10.0);
  EXPECT_NEAR(d[1], 2.0, 0.1);
}

TEST(SrpPeaks, AFartherMaximumNearlyAsHighIsTaken) {
  struct Case {
    const char* what;
    std::vector<double> map;
    double from, expected;
  };
  const Case cases[] = {
      {"farther out and nearly as high", MapOf({{30.0, 4.0, 1.0}, {60.3, 3.0, 0.9}}), 30.0, 60.3},
      {"the same on the negative side", MapOf({{-30.0, 4.0, 1.0}, {-60.3, 3.0, 0.9}}), -30.0,
       -60.3},
      {"of two, the higher", MapOf({{20.0, 3.0, 1.0}, {35.0, 2.0, 0.85}, {50.0, 2.0, 0.95}}), 20.0,
       50.0},
      {"too low", MapOf({{30.0, 4.0, 1.0}, {60.0, 3.0, 0.7}}), 30.0, 30.0},
      {"beyond reach", MapOf({{10.0, 4.0, 1.0}, {55.0, 3.0, 1.0}}), 10.0, 10.0},
      {"nearer broadside does not count", MapOf({{40.0, 4.0, 1.0}, {10.0, 3.0, 1.0}}), 40.0, 40.0},
      {"the map not above 0 at the direction", MapOf({{30.0, 4.0, -1.0}, {60.0, 3.0, 1.0}}), 30.0,
       30.0},
      {"the end of the grid does not count", MapOf({{70.0, 4.0, 1.0}, {95.0, 3.0, 3.0}}), 70.0,
       70.0},
  };
  for (const Case& c : cases) {
    const double d = analysis::FartherMaximum(c.map.data(), static_cast<int32_t>(c.map.size()), 1.0,
                                              40.0, 0.8, c.from);
    EXPECT_NEAR(d, c.expected, 0.1) << c.what;
  }
}

TEST(SrpPeaks, TheOuterEdgeOfALobe) {
  // A Gaussian exp(-x^2) falls to half at x = sqrt(ln 2), 8.33 degrees out at width 10.
  const double half = 10.0 * std::sqrt(std::log(2.0));
  struct Case {
    const char* what;
    std::vector<double> map;
    double from;
    bool found;
    double expected;
  };
  std::vector<double> raised = MapOf({{30.0, 10.0, 1.0}});
  for (double& v : raised) v += 2.0;
  const Case cases[] = {
      {"away from broadside", MapOf({{30.0, 10.0, 1.0}}), 30.0, true, 30.0 + half},
      {"the same on the negative side", MapOf({{-30.0, 10.0, 1.0}}), -30.0, true, -30.0 - half},
      {"at broadside, towards +90", MapOf({{0.0, 10.0, 1.0}}), 0.0, true, half},
      {"scaled from the map's minimum", raised, 30.0, true, 30.0 + half},
      {"a lobe widened inwards keeps its outer edge",
       MapOf({{30.0, 10.0, 1.0}, {-10.0, 10.0, 0.5}}), 30.0, true, 30.0 + half},
      {"a lobe that runs into endfire", MapOf({{85.0, 10.0, 1.0}}), 85.0, false, 0.0},
      {"a flat map", std::vector<double>(181, 1.0), 30.0, false, 0.0},
  };
  for (const Case& c : cases) {
    double edge = -1000.0;
    const bool found = analysis::OuterEdge(c.map.data(), static_cast<int32_t>(c.map.size()), 1.0,
                                           c.from, 0.5, &edge);
    EXPECT_EQ(found, c.found) << c.what;
    if (c.found) {
      EXPECT_NEAR(edge, c.expected, 0.1) << c.what;
    }
  }
}

TEST(SrpPeaks, MatchingTheOuterEdgeMovesOnlyOutwardsAndNotFar) {
  // Gaussian lobes of width 10 fall to half 8.33 degrees out. The edges are measured from the
  // height near the direction (30, the highest of grid points 29 to 31): the model's at 38.33;
  // a measured lobe centred 4 degrees farther out stands at exp(-0.09) at 31 and falls to half
  // of that 10 sqrt(0.09 + ln 2) beyond its centre. The source moves out by the difference of
  // the edges, in sine.
  const double toRadians = std::numbers::pi / 180.0;
  const double half = 10.0 * std::sqrt(std::log(2.0));
  const std::vector<double> model = MapOf({{30.0, 10.0, 1.0}});
  const auto outer = [&](double shift) {
    const double sine = std::sin(30.0 * toRadians) + std::sin((30.0 + half + shift) * toRadians) -
                        std::sin((30.0 + half) * toRadians);
    return std::asin(sine) / toRadians;
  };
  struct Case {
    const char* what;
    std::vector<double> measured;
    double reach;
    double expected;
  };
  const Case cases[] = {
      {"a lobe wider outwards moves the source out", MapOf({{34.0, 10.0, 1.0}}), 20.0,
       outer(4.0 + 10.0 * std::sqrt(0.09 + std::log(2.0)) - half)},
      {"a lobe narrower outwards leaves it", MapOf({{26.0, 10.0, 1.0}}), 20.0, 30.0},
      {"a move beyond the reach leaves it", MapOf({{34.0, 10.0, 1.0}}), 2.0, 30.0},
      {"no outer edge leaves it", std::vector<double>(181, 1.0), 20.0, 30.0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(analysis::MatchedOuterEdge(c.measured.data(), model.data(),
                                           static_cast<int32_t>(model.size()), 1.0, 30.0, 0.5,
                                           c.reach),
                c.expected, 0.1)
        << c.what;
  }
}

}  // namespace
