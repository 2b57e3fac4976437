// Allocator hooks for tests: count live blocks and bytes, and make the k-th allocation fail.
// Installing one replaces the process-wide hooks until it goes out of scope.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dsp_test {

class TestAllocator {
 public:
  // failAt = k > 0 makes the k-th allocation through the hooks return null; 0 never fails.
  // keepReleased leaves released blocks readable until the allocator goes out of scope, so that
  // a test can look at a record after it was given back.
  explicit TestAllocator(int64_t failAt = 0, bool keepReleased = false);
  ~TestAllocator();
  TestAllocator(const TestAllocator&) = delete;
  TestAllocator& operator=(const TestAllocator&) = delete;

  int64_t allocations() const;        // allocation requests seen, the failed one included
  int64_t outstandingBlocks() const;  // blocks handed out and not yet released
  int64_t outstandingBytes() const;
  size_t lastRequest() const;  // bytes asked for by the latest request
  void* lastBlock() const;     // the latest block handed out
};

}  // namespace dsp_test
