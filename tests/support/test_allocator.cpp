/*
 * Replaces the allocator hooks of the dsp code with a pair that counts, records and, on demand,
 * refuses requests. All state is static and shared by the whole process: Allocate and Release
 * update it, and the static methods of TestAllocator read it or set what happens next.
 * Constructing an allocator starts the state afresh, so only one should be in scope at a time.
 */
#include "support/test_allocator.h"

#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "dsp/allocator.h"

namespace test_support {

namespace {

struct Counters {
  int64_t requests = 0;
  int64_t failed = 0;
  int64_t failAt = 0;  // absolute request number that fails; 0 for none
  bool failAll = false;
  bool mark = false;
  bool keepReleased = false;
  int64_t liveBytes = 0;
  size_t largest = 0;
  size_t latest = 0;
  void* latestBlock = nullptr;
};

Counters counters;

// The live blocks with their sizes, and the released ones kept readable.
std::unordered_map<const void*, size_t>& Blocks() {
  static std::unordered_map<const void*, size_t> blocks;
  return blocks;
}
std::vector<void*>& Kept() {
  static std::vector<void*> kept;
  return kept;
}

void* Allocate(size_t bytes) {
  ++counters.requests;
  // The sizes are noted before the outcome is known, so a refused request still counts as the
  // latest and possibly the largest; latestBlock moves only on success.
  counters.latest = bytes;
  if (bytes > counters.largest) counters.largest = bytes;
  void* block = nullptr;
  // The counter has already gone up, so the first request is number 1 and a failAt of 0 matches
  // none. A request for zero bytes takes one from the heap, so it still gets a block of its own,
  // but it is recorded with size 0.
  if (!counters.failAll && counters.requests != counters.failAt)
    block = std::malloc(bytes == 0 ? 1 : bytes);
  if (block == nullptr) {
    ++counters.failed;
    return nullptr;
  }
  if (counters.mark) std::memset(block, TestAllocator::kNewBlockMark, bytes);
  Blocks()[block] = bytes;
  counters.liveBytes += static_cast<int64_t>(bytes);
  counters.latestBlock = block;
  return block;
}

void Release(void* block) {
  const auto found = Blocks().find(block);
  // A null pointer or a second release of the same block ends up here too, since releasing removes
  // the entry even when the block is kept.
  if (found == Blocks().end()) std::abort();  // a block these hooks never handed out
  counters.liveBytes -= static_cast<int64_t>(found->second);
  Blocks().erase(found);
  // A kept block no longer counts as live, but its memory is not returned, so the heap cannot hand
  // out the same address again in the meantime.
  if (counters.keepReleased)
    Kept().push_back(block);
  else
    std::free(block);
}

}  // namespace

TestAllocator::TestAllocator(int64_t failAt) {
  counters = Counters{};
  counters.failAt = failAt;
  Blocks().clear();
  dsp::SetAllocatorHooks(Allocate, Release);
}

TestAllocator::~TestAllocator() {
  dsp::SetAllocatorHooks(nullptr, nullptr);
  for (void* block : Kept()) std::free(block);
  Kept().clear();
  counters = Counters{};
}

void TestAllocator::MarkNewBlocks() { counters.mark = true; }
void TestAllocator::KeepReleasedBlocks() { counters.keepReleased = true; }
int64_t TestAllocator::requests() { return counters.requests; }
int64_t TestAllocator::failedRequests() { return counters.failed; }
int64_t TestAllocator::liveBlocks() { return static_cast<int64_t>(Blocks().size()); }
int64_t TestAllocator::liveBytes() { return counters.liveBytes; }

int64_t TestAllocator::SizeOf(const void* p) {
  const auto found = Blocks().find(p);
  return found == Blocks().end() ? -1 : static_cast<int64_t>(found->second);
}

size_t TestAllocator::lastRequest() { return counters.latest; }
void* TestAllocator::lastBlock() { return counters.latestBlock; }
size_t TestAllocator::largestRequest() { return counters.largest; }
void TestAllocator::ResetLargestRequest() { counters.largest = 0; }
// Turned into an absolute number: after 10 requests, k = 3 sets failAt to 13, and the third
// request from now is refused.
void TestAllocator::FailRequestFromNow(int64_t k) { counters.failAt = counters.requests + k; }
void TestAllocator::FailEveryRequest() { counters.failAll = true; }

void TestAllocator::FailNothing() {
  counters.failAt = 0;
  counters.failAll = false;
}

}  // namespace test_support
