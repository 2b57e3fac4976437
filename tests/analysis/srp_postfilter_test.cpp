// The srp post-filter: slots follow sources through crossings, a missing peak reads as no
// direction, a single outlier is voted down, new tracks fill slots in ascending order, a track
// gone astray starts anew where its slot's peaks are.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analysis/srp_postfilter.h"

namespace {

TEST(SrpPostFilter, NewTracksFillSlotsInAscendingOrder) {
  analysis::SrpPostFilter filter(3, 10);
  const double raw[3] = {40.0, -25.0, 5.0};  // strongest first
  filter.Update(raw, 3);
  EXPECT_EQ(filter.output()[0], -25.0);
  EXPECT_EQ(filter.output()[1], 5.0);
  EXPECT_EQ(filter.output()[2], 40.0);
}

TEST(SrpPostFilter, CrossingSourcesKeepTheirSlots) {
  // Source A moves from -30 to +30 and B from +30 to -30, one degree a block; for six blocks
  // around the crossing the map shows them as one peak (halfway between).
  analysis::SrpPostFilter filter(2, 20);
  for (int32_t b = 0; b <= 60; ++b) {
    const double a = -30.0 + b, c = 30.0 - b;
    if (std::fabs(a - c) <= 6.0) {
      const double merged = 0.5 * (a + c);
      filter.Update(&merged, 1);
    } else {
      const double raw[2] = {b % 2 ? a : c, b % 2 ? c : a};  // strength order changes
      filter.Update(raw, 2);
    }
    if (b < 3 || std::fabs(a - c) <= 10.0) continue;  // median start-up and the merge
    EXPECT_NEAR(filter.output()[0], a, 1.5) << "block " << b;
    EXPECT_NEAR(filter.output()[1], c, 1.5) << "block " << b;
  }
}

TEST(SrpPostFilter, ASlotWithoutAPeakHasNoDirection) {
  analysis::SrpPostFilter filter(2, 5);
  const double both[2] = {-20.0, 20.0};
  filter.Update(both, 2);
  const double one[1] = {-20.0};
  filter.Update(one, 1);
  EXPECT_EQ(filter.output()[0], -20.0);
  EXPECT_TRUE(std::isnan(filter.output()[1]));
  filter.Update(nullptr, 0);
  EXPECT_TRUE(std::isnan(filter.output()[0]));
  EXPECT_TRUE(std::isnan(filter.output()[1]));
}

TEST(SrpPostFilter, MedianOfThreeVotesDownOneOutlier) {
  analysis::SrpPostFilter filter(1, 5);
  std::vector<double> seen;
  for (double raw : {10.0, 10.4, 10.2, 25.0, 10.1, 10.3}) {
    filter.Update(&raw, 1);
    seen.push_back(filter.output()[0]);
  }
  EXPECT_DOUBLE_EQ(seen[0], 10.0);
  EXPECT_DOUBLE_EQ(seen[1], 10.2);  // the mean of the two known
  EXPECT_DOUBLE_EQ(seen[2], 10.2);  // median of 10, 10.4, 10.2
  EXPECT_DOUBLE_EQ(seen[3], 10.4);  // median of 10.4, 10.2, 25
  EXPECT_DOUBLE_EQ(seen[4], 10.2);  // median of 10.2, 25, 10.1
  EXPECT_DOUBLE_EQ(seen[5], 10.3);  // median of 25, 10.1, 10.3
}

TEST(SrpPostFilter, AJumpBeyondTheGateIsFollowedOnceItLasts) {
  // One slot, its track at -40; then the peaks jump to 50, far beyond the gate. The output
  // follows by the median (one block late), the old track coasts and is lost after three
  // blocks, and a new one starts at 50: a peak at 52 is then close to it, not far.
  analysis::SrpPostFilter filter(1, 3);
  std::vector<double> seen;
  for (double raw : {-40.0, -40.0, -40.0, 50.0, 50.0, 50.0, 50.0, 52.0, 10.0}) {
    filter.Update(&raw, 1);
    seen.push_back(filter.output()[0]);
  }
  EXPECT_EQ(seen[3], -40.0);  // median of -40, -40, 50
  EXPECT_EQ(seen[4], 50.0);
  EXPECT_EQ(seen[7], 50.0);  // median of 50, 50, 52
  EXPECT_EQ(seen[8], 50.0);  // median of 50, 52, 10: the single outlier voted down
}

TEST(SrpPostFilter, ASlotTakingFarPeaksOfItsOwnStartsItsTrackThere) {
  // Slot 1 follows a source at 24; slot 2 starts on a spurious peak moving in from 60, then
  // its source appears at -15, far beyond the gate. Its track starts anew there after a few
  // blocks, instead of coasting on towards 24 until it shares the other source's peak.
  analysis::SrpPostFilter filter(2, 100);
  for (double spurious : {60.0, 58.0, 56.0}) {
    const double raw[2] = {24.0, spurious};
    filter.Update(raw, 2);
  }
  for (int32_t b = 0; b < 60; ++b) {
    const double raw[2] = {24.0, -15.0};
    filter.Update(raw, 2);
    EXPECT_EQ(filter.output()[0], 24.0) << "block " << b;
    if (b >= 2) {
      EXPECT_EQ(filter.output()[1], -15.0) << "block " << b;  // the median's start-up before
    }
  }
}

}  // namespace
