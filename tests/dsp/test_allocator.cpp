/*
 * Backs the library's allocation hooks with malloc and keeps tallies that a test reads through the
 * object. The hooks are plain functions, so the tallies are file-wide variables shared by every
 * instance and reset by the constructor. Use one instance at a time, and release its blocks before
 * it is destroyed, because the destructor replaces the hooks.
 */
#include "test_allocator.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "dsp/allocator.h"

namespace dsp_test {

namespace {

// Each block carries its size in a 16-byte prefix so that release can account for it.
constexpr size_t kPrefix = 16;

int64_t failAtRequest = 0;
int64_t requests = 0;
int64_t liveBlocks = 0;
int64_t liveBytes = 0;
size_t latestRequest = 0;
void* latestBlock = nullptr;
bool keepReleasedBlocks = false;
std::vector<void*> keptBlocks;

void* CountingAllocate(size_t bytes) {
  ++requests;
  latestRequest = bytes;
  // The failing request is already counted and its size recorded, but the live totals and
  // latestBlock keep their earlier values.
  if (failAtRequest > 0 && requests == failAtRequest) return nullptr;
  auto* raw = static_cast<unsigned char*>(std::malloc(bytes + kPrefix));
  if (raw == nullptr) return nullptr;
  std::memcpy(raw, &bytes, sizeof bytes);
  ++liveBlocks;
  liveBytes += static_cast<int64_t>(bytes);
  latestBlock = raw + kPrefix;
  return latestBlock;
}

void CountingRelease(void* block) {
  // The block must come from CountingAllocate, since its size is read from the prefix in front of
  // it.
  auto* raw = static_cast<unsigned char*>(block) - kPrefix;
  size_t bytes;
  std::memcpy(&bytes, raw, sizeof bytes);
  --liveBlocks;
  liveBytes -= static_cast<int64_t>(bytes);
  if (keepReleasedBlocks) {
    // Stores the address malloc returned, prefix included, which is the one to free later.
    keptBlocks.push_back(raw);
  } else {
    std::free(raw);
  }
}

}  // namespace

TestAllocator::TestAllocator(int64_t failAt, bool keepReleased) {
  failAtRequest = failAt;
  keepReleasedBlocks = keepReleased;
  requests = 0;
  liveBlocks = 0;
  liveBytes = 0;
  latestRequest = 0;
  latestBlock = nullptr;
  dsp::SetAllocatorHooks(CountingAllocate, CountingRelease);
}

TestAllocator::~TestAllocator() {
  dsp::SetAllocatorHooks(nullptr, nullptr);
  for (void* raw : keptBlocks) std::free(raw);
  keptBlocks.clear();
  keepReleasedBlocks = false;
}

int64_t TestAllocator::allocations() const { return requests; }
int64_t TestAllocator::outstandingBlocks() const { return liveBlocks; }
int64_t TestAllocator::outstandingBytes() const { return liveBytes; }
size_t TestAllocator::lastRequest() const { return latestRequest; }
void* TestAllocator::lastBlock() const { return latestBlock; }

}  // namespace dsp_test
