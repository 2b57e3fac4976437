// Settings that need more computation than real time allows are refused as storage beyond the
// storage budget is: the settings keep their values, Process returns at once without touching
// a pin, the direction text says why, and the first change that fits processes again.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "invariants.h"
#include "support/test_allocator.h"
#include "test_session.h"

namespace {

using test_support::HostValues;
using test_support::InProcessHost;
using test_support::TestAllocator;

using namespace reliability;

constexpr char kWorkWarning[] =
    "WARNING: the settings need more computation than real time allows; choose fewer "
    "microphones, a smaller spacing, a longer update interval or a lighter method";
constexpr double kUntouched = -77777.0;

std::string Text(InProcessHost& h) {
  std::vector<char> text(1024, '#');
  h.table().getProperty(h.effect(), 10, text.data());
  return std::string(text.data());
}

bool AllUntouched(const std::vector<double>& out) {
  for (double v : out)
    if (v != kUntouched) return false;
  return true;
}

TEST(WorkBudget, CostlySettingsAreRefusedAndTheNextFittingChangeRecovers) {
  struct Case {
    std::string name;
    int32_t code, mics;
    double spacing;
    int32_t updateInterval;
    // The change that brings the work back within the budget.
    int32_t fittingId;
    double fittingValue;
  };
  const Case cases[] = {
      {"mccc, 8 microphones 100 m apart", 8, 8, 100.0, 1, 3, 0.05},
      {"entropy, 8 microphones 100 m apart", 32, 8, 100.0, 1, 4, 4},
      {"tde, 500 microphones", 16, 500, 0.01, 1, 0, 8},
      {"mccc, 477 microphones", 8, 477, 0.001, 1, 0, 16},
      {"entropy, 300 microphones, every 5th sample", 32, 300, 0.001, 5, 11, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestAllocator tracker;
    InProcessHost h(HostValues{4096, 48000, 0});
    ASSERT_TRUE(h.Load());
    h.AdoptPinFormats(4, 6);
    SetInt(h, 4, c.code);
    SetInt(h, 0, c.mics);
    SetDouble(h, 3, c.spacing);
    SetInt(h, 11, c.updateInterval);
    h.AdoptPinFormats(h.inputCount(), h.outputCount() + 1);

    EXPECT_FALSE(StorageIncomplete(h));
    EXPECT_TRUE(OverWorkBudget(h));
    const PropertySnapshot p = CheckProperties(h);
    EXPECT_EQ(p.numMics, c.mics);
    EXPECT_EQ(p.micDistance, c.spacing);
    EXPECT_EQ(p.algorithm, c.code);
    EXPECT_EQ(Text(h), kWorkWarning);
    const int64_t requests = TestAllocator::requests();
    EXPECT_TRUE(AllUntouched(ProcessOnce(h, Wave{}, 0, kUntouched)));
    EXPECT_EQ(TestAllocator::requests(), requests);

    if (c.fittingId == 3) {
      SetDouble(h, c.fittingId, c.fittingValue);
    } else {
      SetInt(h, c.fittingId, static_cast<int32_t>(c.fittingValue));
    }
    h.AdoptPinFormats(h.inputCount(), h.outputCount() + 1);
    EXPECT_FALSE(OverWorkBudget(h));
    EXPECT_NE(Text(h), kWorkWarning);
    for (int64_t t = 0; t < 4; ++t) ProcessOnce(h, Wave{}, t * 4096);
    const PropertySnapshot q = CheckProperties(h);
    CheckOutputs(h, q, kUntouched);
    EXPECT_NE(h.outputBuffer(h.outputCount() - 1)[0], kUntouched);
    h.Unload();
    EXPECT_EQ(TestAllocator::liveBlocks(), 0);
  }
}

// A host's new rate or buffer length is a change too: a rate that makes the work too large
// refuses, the old one recovers.
TEST(WorkBudget, ARateChangeCanExceedTheBudgetAndComeBack) {
  TestAllocator tracker;
  InProcessHost h(HostValues{4096, 16000, 0});
  ASSERT_TRUE(h.Load());
  h.AdoptPinFormats(4, 6);
  SetInt(h, 4, 8);
  SetInt(h, 0, 8);
  SetDouble(h, 3, 2.0);
  EXPECT_FALSE(OverWorkBudget(h));
  h.ChangeSampleRate(192000, 1);
  EXPECT_TRUE(OverWorkBudget(h));
  EXPECT_EQ(Text(h), kWorkWarning);
  h.ChangeSampleRate(16000, 1);
  EXPECT_FALSE(OverWorkBudget(h));
  h.Unload();
}

}  // namespace
