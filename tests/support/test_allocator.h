// Process-wide allocator hooks for tests: they count every request and every live block with
// its size, remember the largest and the latest request, and can make a chosen request (or all
// of them) fail. Installing one replaces the plug-in's hooks until it goes out of scope; it must
// be installed before the first block it is to see is taken, and outlive the last one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace test_support {

class TestAllocator {
 public:
  // Installs the hooks and zeroes the counters. failAt = k > 0 makes the k-th request return
  // null; 0 never fails.
  explicit TestAllocator(int64_t failAt = 0);
  ~TestAllocator();  // restores the C heap and frees any kept blocks
  TestAllocator(const TestAllocator&) = delete;
  TestAllocator& operator=(const TestAllocator&) = delete;

  // The byte every new block is filled with after MarkNewBlocks, so that a test can see which
  // bytes the plug-in wrote.
  static constexpr unsigned char kNewBlockMark = 0xA5;
  static void MarkNewBlocks();
  // Released blocks stay readable until the allocator goes out of scope, so that a test can
  // look at a record after it was given back.
  static void KeepReleasedBlocks();

  // Requests seen since installation, failed ones included, and those answered with null.
  static int64_t requests();
  static int64_t failedRequests();
  // Blocks handed out and not released, and their bytes.
  static int64_t liveBlocks();
  static int64_t liveBytes();
  // Bytes of the live block starting at p; -1 when p is not the start of a live block.
  static int64_t SizeOf(const void* p);
  // Bytes asked for by the latest request, and the latest block handed out.
  static size_t lastRequest();
  static void* lastBlock();
  // The largest single request since installation or the last ResetLargestRequest.
  static size_t largestRequest();
  static void ResetLargestRequest();

  // The k-th request from now (k >= 1) returns null; every later one succeeds again.
  static void FailRequestFromNow(int64_t k);
  // Every request from now on returns null, until FailNothing.
  static void FailEveryRequest();
  static void FailNothing();
};

}  // namespace test_support
