/*
 * Sends allocation and release through one replaceable pair of hooks and builds 64-byte aligned
 * blocks on top of them. AlignedAlloc notes the way back to the raw block just ahead of the
 * aligned one, and AlignedFree reads that note to release the raw block, so it must only be given
 * pointers from AlignedAlloc.
 */
#include "dsp/allocator.h"

#include <cstdlib>
#include <cstring>

namespace dsp {

int32_t processorVariant = 0;

namespace {

void* HeapAllocate(size_t bytes) { return std::malloc(bytes); }
void HeapRelease(void* block) { std::free(block); }

AllocateHook allocateHook = HeapAllocate;
ReleaseHook releaseHook = HeapRelease;

constexpr size_t kAlignment = 64;
constexpr size_t kAlignedOverhead = 68;  // 4 bytes of back reference plus up to 64 of rounding

}  // namespace

void SetAllocatorHooks(AllocateHook allocate, ReleaseHook release) {
  // Each null is replaced on its own. Blocks still held during a swap will go to the new release
  // hook, which must be able to take them.
  allocateHook = allocate != nullptr ? allocate : HeapAllocate;
  releaseHook = release != nullptr ? release : HeapRelease;
}

void* Allocate(size_t bytes) { return allocateHook(bytes); }

void Release(void* block) {
  if (block != nullptr) releaseHook(block);
}

void* AlignedAlloc(int32_t bytes) {
  if (bytes <= 0) return nullptr;
  auto* raw = static_cast<unsigned char*>(Allocate(static_cast<size_t>(bytes) + kAlignedOverhead));
  if (raw == nullptr) return nullptr;
  const uintptr_t rawAddress = reinterpret_cast<uintptr_t>(raw);
  // Adding 67 instead of 63 keeps 4 bytes free for the back reference: raw address 1000 gives
  // 1067, rounded down to 1024, a distance of 24.
  const uintptr_t aligned = (rawAddress + 67) & ~static_cast<uintptr_t>(kAlignment - 1);
  unsigned char* block = raw + (aligned - rawAddress);
  uint32_t backReference;
  if constexpr (sizeof(uintptr_t) == sizeof(uint32_t)) {
    backReference = static_cast<uint32_t>(rawAddress);
  } else {
    backReference = static_cast<uint32_t>(aligned - rawAddress);
  }
  std::memcpy(block - 4, &backReference, sizeof backReference);
  return block;
}

void AlignedFree(void* block) {
  if (block == nullptr) return;
  auto* bytes = static_cast<unsigned char*>(block);
  uint32_t backReference;
  std::memcpy(&backReference, bytes - 4, sizeof backReference);
  if constexpr (sizeof(uintptr_t) == sizeof(uint32_t)) {
    Release(reinterpret_cast<void*>(static_cast<uintptr_t>(backReference)));
  } else {
    Release(bytes - backReference);
  }
}

}  // namespace dsp
