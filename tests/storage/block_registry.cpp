/*
 * Serves the allocator hooks from malloc and free and records the size of each live block in a
 * map. The hooks are plain functions without a registry argument, so the map and counters are
 * shared by the whole file: constructing a registry resets them, and two must not overlap.
 * Destroying one passes null hooks.
 */
#include "block_registry.h"

#include <cstdlib>
#include <map>

#include "dsp/allocator.h"

namespace storage_test {

namespace {

std::map<const void*, size_t>& Blocks() {
  static std::map<const void*, size_t> blocks;
  return blocks;
}
int64_t requestCount = 0;
int64_t failingRequest = 0;

void* RegisteredAllocate(size_t bytes) {
  ++requestCount;
  if (failingRequest > 0 && requestCount == failingRequest) return nullptr;
  // malloc(0) may return null, which would read as a failure, so one byte is requested; the map
  // still records 0.
  void* block = std::malloc(bytes == 0 ? 1 : bytes);
  if (block != nullptr) Blocks()[block] = bytes;
  return block;
}

void RegisteredRelease(void* block) {
  if (Blocks().erase(block) != 1) std::abort();  // a block this registry never handed out
  std::free(block);
}

}  // namespace

BlockRegistry::BlockRegistry(int64_t failAt) {
  Blocks().clear();
  requestCount = 0;
  failingRequest = failAt;
  dsp::SetAllocatorHooks(RegisteredAllocate, RegisteredRelease);
}

BlockRegistry::~BlockRegistry() { dsp::SetAllocatorHooks(nullptr, nullptr); }

// Converts to an absolute count: after 10 requests, FailAt(3) stores 13.
void BlockRegistry::FailAt(int64_t k) { failingRequest = k > 0 ? requestCount + k : 0; }
int64_t BlockRegistry::requests() const { return requestCount; }
int64_t BlockRegistry::liveBlocks() const { return static_cast<int64_t>(Blocks().size()); }

int64_t BlockRegistry::liveBytes() const {
  int64_t total = 0;
  for (const auto& entry : Blocks()) total += static_cast<int64_t>(entry.second);
  return total;
}

int64_t BlockRegistry::SizeOf(const void* p) const {
  const auto found = Blocks().find(p);
  return found == Blocks().end() ? -1 : static_cast<int64_t>(found->second);
}

}  // namespace storage_test
