// LoadEffect with each of its allocations failing in turn: the host gets null, every block the
// construction took is given back, and a later LoadEffect succeeds as if nothing had happened.
#include <gtest/gtest.h>

#include "support/test_allocator.h"
#include "support/in_process_host.h"

namespace {

using test_support::HostValues;
using test_support::InProcessHost;
using test_support::TestAllocator;

TEST(LoadEffectUnderAllocationFailure, EveryAllocationPointGivesEverythingBack) {
  for (const HostValues values :
       {HostValues{4096, 48000, 0}, HostValues{512, 16000, 2}, HostValues{1000, 96000, 0}}) {
    TestAllocator tracker;
    InProcessHost host(values);
    int64_t points = 0;
    // Enumerate k until a load in which the k-th request would fail no longer makes one.
    for (int64_t k = 1;; ++k) {
      const int64_t failedBefore = TestAllocator::failedRequests();
      TestAllocator::FailRequestFromNow(k);
      const bool loaded = host.Load();
      TestAllocator::FailNothing();
      const bool failed = TestAllocator::failedRequests() != failedBefore;
      if (!failed) {
        ASSERT_TRUE(loaded) << "k " << k;
        host.Unload();
        break;
      }
      EXPECT_FALSE(loaded) << "k " << k;
      EXPECT_EQ(host.effect(), nullptr) << "k " << k;
      EXPECT_EQ(TestAllocator::liveBlocks(), 0) << "k " << k;
      EXPECT_EQ(TestAllocator::liveBytes(), 0) << "k " << k;
      ++points;
    }
    // A clean load makes exactly as many requests as there were points to fail.
    const int64_t before = TestAllocator::requests();
    ASSERT_TRUE(host.Load());
    EXPECT_EQ(TestAllocator::requests() - before, points);
    host.Unload();
    EXPECT_EQ(TestAllocator::liveBlocks(), 0);
    RecordProperty("allocationPoints" + std::to_string(values.bufferLength),
                   static_cast<int>(points));
    std::printf("LoadEffect (buffer %d, rate %d): %lld allocation points\n", values.bufferLength,
                values.sampleRate, static_cast<long long>(points));
  }
}

// The host keeps running whatever LoadEffect refused: objects loaded before and after a refused
// one are whole.
TEST(LoadEffectUnderAllocationFailure, RefusalLeavesOtherObjectsWhole) {
  TestAllocator tracker;
  InProcessHost first, refused, second;
  ASSERT_TRUE(first.Load());
  const int64_t blocksOfOne = TestAllocator::liveBlocks();
  TestAllocator::FailRequestFromNow(1);
  EXPECT_FALSE(refused.Load());
  TestAllocator::FailNothing();
  EXPECT_EQ(TestAllocator::liveBlocks(), blocksOfOne);
  ASSERT_TRUE(second.Load());
  EXPECT_EQ(TestAllocator::liveBlocks(), 2 * blocksOfOne);
  char name[12];
  second.table().getName(second.effect(), name);
  EXPECT_STREQ(name, "Bearingscan");
  first.Unload();
  second.Unload();
  EXPECT_EQ(TestAllocator::liveBlocks(), 0);
}

}  // namespace
