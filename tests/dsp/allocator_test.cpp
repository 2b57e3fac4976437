/*
 * Tests the aligned allocator and the raw allocation hooks beneath it. A TestAllocator on the
 * stack stands in for the heap during its lifetime and records requests, live blocks and the last
 * raw block, which the tests compare with what the dsp functions return.
 */
#include "dsp/allocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "support/test_allocator.h"

namespace {

using test_support::TestAllocator;

TEST(AlignedAlloc, RefusesSizesOfZeroOrLessWithoutAskingTheHook) {
  TestAllocator counter;
  for (int32_t bytes : {0, -1, INT32_MIN}) {
    EXPECT_EQ(dsp::AlignedAlloc(bytes), nullptr) << bytes;
  }
  EXPECT_EQ(counter.requests(), 0);
  dsp::AlignedFree(nullptr);
  EXPECT_EQ(counter.requests(), 0);
}

TEST(AlignedAlloc, AlignsWithinTheRawBlockAndKeepsTheWayBack) {
  TestAllocator counter;
  for (int32_t bytes : {1, 3, 63, 64, 65, 1000, 4096, 100000}) {
    void* block = dsp::AlignedAlloc(bytes);
    ASSERT_NE(block, nullptr);
    const auto raw = reinterpret_cast<uintptr_t>(counter.lastBlock());
    const auto address = reinterpret_cast<uintptr_t>(block);
    // The 68 extra bytes cover the largest shift, 67. The block starts at the first multiple of 64
    // that leaves 4 bytes before it: a raw address 60 past a multiple of 64 gives a shift of 4,
    // one 61 past gives 67.
    EXPECT_EQ(counter.lastRequest(), static_cast<size_t>(bytes) + 68);
    EXPECT_EQ(address % 64, 0u);
    EXPECT_GE(address - raw, 4u);
    EXPECT_LE(address - raw, 67u);
    EXPECT_LE(address + static_cast<uintptr_t>(bytes), raw + static_cast<uintptr_t>(bytes) + 68);
    uint32_t backReference;
    // The four bytes just before the block lead back to the raw one. They hold the raw address
    // itself where pointers have 4 bytes, otherwise the shift, since a wider address would not
    // fit.
    std::memcpy(&backReference, static_cast<unsigned char*>(block) - 4, 4);
    if constexpr (sizeof(uintptr_t) == 4) {
      EXPECT_EQ(backReference, static_cast<uint32_t>(raw));
    } else {
      EXPECT_EQ(backReference, static_cast<uint32_t>(address - raw));
    }
    std::memset(block, 0xA5, static_cast<size_t>(bytes));  // the whole size is usable
    dsp::AlignedFree(block);
    EXPECT_EQ(counter.liveBlocks(), 0);
  }
}

TEST(AlignedAlloc, ReturnsNullWhenTheHookFails) {
  // With 1 as argument the first request fails, yet it is still counted.
  TestAllocator failing(1);
  EXPECT_EQ(dsp::AlignedAlloc(128), nullptr);
  EXPECT_EQ(failing.requests(), 1);
  EXPECT_EQ(failing.liveBlocks(), 0);
}

TEST(AllocatorHooks, NullHooksRestoreTheHeap) {
  {
    TestAllocator counter;
    void* block = dsp::Allocate(10);
    EXPECT_EQ(counter.liveBlocks(), 1);
    dsp::Release(block);
    dsp::Release(nullptr);
    EXPECT_EQ(counter.liveBlocks(), 0);
  }
  // The counter is gone; the heap serves again.
  void* block = dsp::Allocate(10);
  ASSERT_NE(block, nullptr);
  dsp::Release(block);
}

TEST(ProcessorVariant, StartsAtTheGenericEntry) { EXPECT_EQ(dsp::processorVariant, 0); }

}  // namespace
