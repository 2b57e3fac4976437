// The effect object's memory and storage come from the allocator with replaceable hooks:
// these tests swap the hooks to mark new memory, count blocks and fail a chosen allocation.
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "dsp/allocator.h"
#include "recording_host.h"

namespace {

// An allocator that counts outstanding blocks, fills new ones with a mark and can make the
// k-th allocation fail.
struct MarkingAllocator {
  static inline int calls = 0;
  static inline int failAt = 0;  // 0: never fail
  static inline int outstanding = 0;
  static constexpr unsigned char kMark = 0xA5;

  static void* Allocate(size_t bytes) {
    ++calls;
    if (failAt != 0 && calls == failAt) return nullptr;
    void* block = std::malloc(bytes);
    if (block != nullptr) {
      std::memset(block, kMark, bytes);
      ++outstanding;
    }
    return block;
  }
  static void Release(void* block) {
    --outstanding;
    std::free(block);
  }

  explicit MarkingAllocator(int fail = 0) {
    calls = 0;
    failAt = fail;
    outstanding = 0;
    dsp::SetAllocatorHooks(&Allocate, &Release);
  }
  ~MarkingAllocator() { dsp::SetAllocatorHooks(nullptr, nullptr); }
};

TEST(Construction, BasePartKeepsTheUnusedWordsAsTheMemoryHeldThem) {
  MarkingAllocator allocator;
  PlugIn* p = LoadWithRecordingHost();
  ASSERT_NE(p, nullptr);
  uint32_t mark;
  std::memset(&mark, MarkingAllocator::kMark, sizeof mark);
  for (int32_t word : p->unusedWords) EXPECT_EQ(static_cast<uint32_t>(word), mark);
  EXPECT_EQ(p->flagByte, 0);
  EXPECT_EQ(p->creationValueB, 11);
  EXPECT_EQ(p->zeroWords[0], 0);
  EXPECT_EQ(p->zeroWords[1], 0);
  EXPECT_EQ(p->creationValueC, 22);
  EXPECT_EQ(p->lastWord, 2);
  EXPECT_EQ(p->hostCallback, &RecordingHost::Callback);
  // Everything the plug-in owns starts at zero, whatever the memory held.
  EXPECT_EQ(p->state.storageIncomplete, false);
  EXPECT_NE(p->state.storage.pairBaselines, nullptr);  // built at construction
  EXPECT_EQ(p->state.processing.updateCounter, 0);
  EXPECT_EQ(UnLoadEffect(p), 1);
  EXPECT_EQ(MarkingAllocator::outstanding, 0);
}

// Whichever allocation of the construction fails, LoadEffect gives everything back, answers
// null and leaves the host no object.
TEST(Construction, EveryAllocationFailureGivesEverythingBack) {
  int allocations = 0;
  {
    MarkingAllocator counting;
    PlugIn* p = LoadWithRecordingHost();
    ASSERT_NE(p, nullptr);
    allocations = MarkingAllocator::calls;
    UnLoadEffect(p);
  }
  ASSERT_GE(allocations, 1);
  for (int k = 1; k <= allocations; ++k) {
    MarkingAllocator failing(k);
    EXPECT_EQ(LoadWithRecordingHost(), nullptr) << k;
    EXPECT_EQ(MarkingAllocator::outstanding, 0) << k;
  }
}

TEST(Destruction, DestroyFlagsDecideTheFreeing) {
  MarkingAllocator allocator;
  PlugIn* p = LoadWithRecordingHost();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->table->destroy(p, 0), p);
  EXPECT_EQ(MarkingAllocator::outstanding, 1) << "storage released, the object kept";
  EXPECT_EQ(p->table->destroy(p, 1), p);
  EXPECT_EQ(MarkingAllocator::outstanding, 0);
}

}  // namespace
