// Allocator hooks for storage tests: remember the size of every live block, so a test can ask
// how large the block behind a reference is, and make the k-th allocation fail. Installing a
// registry replaces the process-wide hooks until it goes out of scope.
#pragma once

#include <cstddef>
#include <cstdint>

namespace storage_test {

class BlockRegistry {
 public:
  explicit BlockRegistry(int64_t failAt = 0);  // k > 0: the k-th request returns null
  ~BlockRegistry();
  BlockRegistry(const BlockRegistry&) = delete;
  BlockRegistry& operator=(const BlockRegistry&) = delete;

  void FailAt(int64_t k);  // counted from the next request; 0 never fails
  int64_t requests() const;
  int64_t liveBlocks() const;
  int64_t liveBytes() const;
  // Bytes of the live block starting at p; -1 when p is not the start of a live block.
  int64_t SizeOf(const void* p) const;
};

}  // namespace storage_test
