// Picking peaks from a map: the highest local maxima, their separation, parabolic refinement.
#include <gtest/gtest.h>

#include <cmath>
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

}  // namespace
