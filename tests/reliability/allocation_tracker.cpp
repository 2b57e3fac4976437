/*
 * Routes the dsp allocator through malloc and free while counting requests, failures and live
 * memory. The hooks and the static accessors share the file-level counters, so there is one set of
 * numbers per process, and constructing a tracker starts it afresh.
 */
#include "allocation_tracker.h"

#include <cstdlib>
#include <cstring>

#include "dsp/allocator.h"

namespace reliability {

namespace {

// Each block carries its size in a prefix that keeps the block 16-byte aligned, as malloc's is.
constexpr size_t kPrefix = 16;

int64_t requestCount = 0;
int64_t failedCount = 0;
int64_t failAt = 0;  // absolute request number that fails; 0 for none
bool failAll = false;
int64_t blocks = 0;
int64_t bytesLive = 0;
size_t largest = 0;

void* TrackedAllocate(size_t bytes) {
  ++requestCount;
  if (bytes > largest) largest = bytes;
  // The request is already counted here, so the first is number 1 and a failAt of 0 matches none.
  // The last test keeps bytes + kPrefix from wrapping round to a tiny block.
  if (failAll || requestCount == failAt || bytes > SIZE_MAX - kPrefix) {
    ++failedCount;
    return nullptr;
  }
  auto* raw = static_cast<unsigned char*>(std::malloc(bytes + kPrefix));
  if (raw == nullptr) {
    ++failedCount;
    return nullptr;
  }
  std::memcpy(raw, &bytes, sizeof bytes);
  ++blocks;
  bytesLive += static_cast<int64_t>(bytes);
  return raw + kPrefix;
}

void TrackedRelease(void* block) {
  // `block` must come from TrackedAllocate, since the size is read from the prefix just before it.
  auto* raw = static_cast<unsigned char*>(block) - kPrefix;
  size_t bytes;
  std::memcpy(&bytes, raw, sizeof bytes);
  --blocks;
  bytesLive -= static_cast<int64_t>(bytes);
  std::free(raw);
}

}  // namespace

AllocationTracker::AllocationTracker() {
  requestCount = 0;
  failedCount = 0;
  failAt = 0;
  failAll = false;
  blocks = 0;
  bytesLive = 0;
  largest = 0;
  dsp::SetAllocatorHooks(TrackedAllocate, TrackedRelease);
}

AllocationTracker::~AllocationTracker() { dsp::SetAllocatorHooks(nullptr, nullptr); }

int64_t AllocationTracker::requests() { return requestCount; }
int64_t AllocationTracker::liveBlocks() { return blocks; }
int64_t AllocationTracker::liveBytes() { return bytesLive; }
size_t AllocationTracker::largestRequest() { return largest; }
void AllocationTracker::ResetLargestRequest() { largest = 0; }
// After 10 requests, k = 1 sets failAt to 11, the number the very next request gets.
void AllocationTracker::FailRequestFromNow(int64_t k) { failAt = requestCount + k; }
void AllocationTracker::FailEveryRequest() { failAll = true; }
void AllocationTracker::FailNothing() {
  failAt = 0;
  failAll = false;
}
int64_t AllocationTracker::failedRequests() { return failedCount; }

}  // namespace reliability
