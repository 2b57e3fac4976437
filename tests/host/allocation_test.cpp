// The effect object's memory and storage come from the allocator with replaceable hooks:
// these tests swap the hooks to mark new memory, count blocks and fail a chosen allocation.
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "host/plugin.h"
#include "support/in_process_host.h"
#include "support/test_allocator.h"

namespace {

using test_support::HostValues;
using test_support::InProcessHost;
using test_support::TestAllocator;

// LoadEffect through the host with the creation values 11 and 22.
PlugIn* Load(InProcessHost& host) {
  return host.Load(11, 22) ? static_cast<PlugIn*>(host.effect()) : nullptr;
}

TEST(Construction, BasePartKeepsTheUnusedWordsAsTheMemoryHeldThem) {
  TestAllocator allocator;
  allocator.MarkNewBlocks();
  InProcessHost host;
  PlugIn* p = Load(host);
  ASSERT_NE(p, nullptr);
  uint32_t mark;
  std::memset(&mark, TestAllocator::kNewBlockMark, sizeof mark);
  for (int32_t word : p->unusedWords) EXPECT_EQ(static_cast<uint32_t>(word), mark);
  EXPECT_EQ(p->flagByte, 0);
  EXPECT_EQ(p->creationValueB, 11);
  EXPECT_EQ(p->zeroWords[0], 0);
  EXPECT_EQ(p->zeroWords[1], 0);
  EXPECT_EQ(p->creationValueC, 22);
  EXPECT_EQ(p->lastWord, 2);
  EXPECT_EQ(p->hostCallback, &InProcessHost::Callback);
  // Everything the plug-in owns starts at zero, whatever the memory held.
  EXPECT_EQ(p->state.storageIncomplete, false);
  EXPECT_NE(p->state.storage.pairBaselines, nullptr);  // built at construction
  EXPECT_EQ(p->state.processing.updateCounter, 0);
  EXPECT_EQ(host.Unload(), 1);
  EXPECT_EQ(allocator.liveBlocks(), 0);
}

// Whichever allocation of the construction fails, LoadEffect gives everything back, answers
// null and leaves the host no object.
TEST(Construction, EveryAllocationFailureGivesEverythingBack) {
  int allocations = 0;
  {
    TestAllocator counting;
    InProcessHost host;
    ASSERT_NE(Load(host), nullptr);
    allocations = static_cast<int>(counting.requests());
    host.Unload();
  }
  ASSERT_GE(allocations, 1);
  for (int k = 1; k <= allocations; ++k) {
    TestAllocator failing(k);
    failing.MarkNewBlocks();
    InProcessHost host;
    EXPECT_EQ(Load(host), nullptr) << k;
    EXPECT_EQ(failing.liveBlocks(), 0) << k;
  }
}

TEST(Destruction, DestroyFlagsDecideTheFreeing) {
  TestAllocator allocator;
  allocator.MarkNewBlocks();
  InProcessHost host;
  PlugIn* p = Load(host);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->table->destroy(p, 0), p);
  EXPECT_EQ(allocator.liveBlocks(), 1) << "storage released, the object kept";
  EXPECT_EQ(p->table->destroy(p, 1), p);
  host.Forget();
  EXPECT_EQ(allocator.liveBlocks(), 0);
}

}  // namespace
