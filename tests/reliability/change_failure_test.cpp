// Each setting change that rebuilds storage, with each of its allocations failing in turn: no
// leak, no crash, an object that processes buffers safely meanwhile, and one that recovers on
// the next successful change, answering then exactly as an object configured directly.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_allocator.h"
#include "invariants.h"
#include "test_session.h"

namespace {

using test_support::InProcessHost;
using test_support::TestAllocator;

using namespace reliability;

struct Change {
  std::string name;
  std::function<void(InProcessHost&)> prepare;  // before the change (e.g. the layout)
  std::function<void(InProcessHost&)> failing;  // the change whose allocations fail in turn
  std::function<void(InProcessHost&)> recover;  // the next change, which succeeds
};

std::vector<Change> Changes() {
  auto none = [](InProcessHost&) {};
  auto serial = [](InProcessHost& h) { SetByte(h, 2, 1); };
  return {
      {"Num Mic", none, [](InProcessHost& h) { SetInt(h, 0, 7); },
       [](InProcessHost& h) { SetInt(h, 0, 6); }},
      {"Num Mic, serial", serial, [](InProcessHost& h) { SetInt(h, 0, 3); },
       [](InProcessHost& h) { SetInt(h, 0, 5); }},
      {"Mic Distance", none, [](InProcessHost& h) { SetDouble(h, 3, 0.05); },
       [](InProcessHost& h) { SetDouble(h, 3, 0.03); }},
      {"sampling rate", none, [](InProcessHost& h) { h.ChangeSampleRate(16000, 1); },
       [](InProcessHost& h) { h.ChangeSampleRate(32000, 1); }},
      {"Signal Length", none, [](InProcessHost& h) { SetInt(h, 9, 256); },
       [](InProcessHost& h) { SetInt(h, 9, 512); }},
      {"buffer length below the block", none,
       [](InProcessHost& h) { h.ChangeBufferLength(512, 1); },
       [](InProcessHost& h) { SetInt(h, 9, 256); }},
  };
}

void Common(InProcessHost& h) {
  h.AdoptPinFormats(4, 6);
  SetInt(h, 4, 8);  // a matrix method: it uses every storage group
  SetInt(h, 8, 2);
}

// Processes a few buffers; returns the outputs after a Reset, which makes two objects with the
// same settings comparable whatever each went through before.
std::vector<double> ResetAndProcess(InProcessHost& h) {
  h.table().reset(h.effect());
  std::vector<double> all;
  for (int64_t t = 0; t < 3; ++t) {
    const std::vector<double> out = ProcessOnce(h, Wave{20000.0, 2}, t * h.values().bufferLength);
    all.insert(all.end(), out.begin(), out.end());
  }
  return all;
}

TEST(SettingChangeUnderAllocationFailure, EveryAllocationPointOfEveryRebuild) {
  TestAllocator tracker;
  int64_t allPoints = 0;
  for (const Change& change : Changes()) {
    // What a direct configuration answers: the reference for every recovered object.
    InProcessHost reference;
    ASSERT_TRUE(reference.Load());
    Common(reference);
    change.prepare(reference);
    change.failing(reference);  // here it succeeds
    change.recover(reference);
    ASSERT_FALSE(StorageIncomplete(reference)) << change.name;
    const std::vector<double> expected = ResetAndProcess(reference);
    const int64_t referenceBlocks = TestAllocator::liveBlocks();

    int64_t points = 0;
    for (int64_t k = 1;; ++k) {
      SCOPED_TRACE(change.name + ", allocation " + std::to_string(k) + " failing");
      InProcessHost h;
      ASSERT_TRUE(h.Load());
      Common(h);
      change.prepare(h);
      const int64_t failedBefore = TestAllocator::failedRequests();
      TestAllocator::FailRequestFromNow(k);
      change.failing(h);
      TestAllocator::FailNothing();
      if (TestAllocator::failedRequests() == failedBefore) break;  // no allocation left to fail
      ++points;

      // Meanwhile: consistent answers and safe processing (nothing or valid directions).
      const PropertySnapshot p = CheckProperties(h);
      CheckPins(h, p);
      ProcessOnce(h, Wave{20000.0, 2}, 0);
      CheckOutputs(h, p, -77777.0);

      change.recover(h);
      EXPECT_FALSE(StorageIncomplete(h));
      CheckPins(h, CheckProperties(h));
      EXPECT_TRUE(SameBits(ResetAndProcess(h), expected));
      h.Unload();
      EXPECT_EQ(TestAllocator::liveBlocks(), referenceBlocks);
    }
    EXPECT_GE(points, 1) << change.name;
    std::printf("%s: %lld allocation points\n", change.name.c_str(),
                static_cast<long long>(points));
    allPoints += points;
    reference.Unload();
    EXPECT_EQ(TestAllocator::liveBlocks(), 0) << change.name;
  }
  RecordProperty("allocationPoints", static_cast<int>(allPoints));
}

}  // namespace
