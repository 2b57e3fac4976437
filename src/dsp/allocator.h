// The plug-in's one source of memory. Every block goes through two replaceable process-wide hooks
// (allocate, release) that start as the C heap's malloc and free; tests swap them to count
// allocations and to make a chosen one fail.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dsp {

using AllocateHook = void* (*)(size_t bytes);
using ReleaseHook = void (*)(void* block);

// Replaces both hooks; passing null for both restores the C heap. Not thread-safe: call it
// while no primitive is running.
void SetAllocatorHooks(AllocateHook allocate, ReleaseHook release);

// A block of `bytes` bytes through the allocate hook; null when the hook fails.
void* Allocate(size_t bytes);

// Gives a block from Allocate back through the release hook; null does nothing.
void Release(void* block);

// A 64-byte aligned block of `bytes` bytes; null for bytes <= 0 (without asking the hook) or
// when the hook fails. It takes bytes + 68 bytes through Allocate and returns the raw address
// plus 67 rounded down to a multiple of 64, so the block starts 4 to 67 bytes after the raw
// address. The 4 bytes just before the block say where the raw block starts: on a 32-bit build
// they hold the raw address itself; on a 64-bit build, where an address does not fit in 4
// bytes, they hold the distance back to the raw address (4..67).
void* AlignedAlloc(int32_t bytes);

// Releases a block from AlignedAlloc; null does nothing.
void AlignedFree(void* block);

// The processor variant every primitive runs. It starts at 0, the generic implementation, and
// nothing assigns it: the plug-in has only that implementation.
extern int32_t processorVariant;

}  // namespace dsp
