// Process-wide allocator hooks for reliability checks: they count every request and every live
// block, remember the largest request, and can make a chosen request fail. The hooks see every
// block the plug-in takes, so a tracker must be installed before the first effect object is
// created and stay installed until the last one is gone.
#pragma once

#include <cstddef>
#include <cstdint>

namespace reliability {

class AllocationTracker {
 public:
  // Installs the hooks and zeroes the counters; the destructor restores the C heap.
  AllocationTracker();
  ~AllocationTracker();
  AllocationTracker(const AllocationTracker&) = delete;
  AllocationTracker& operator=(const AllocationTracker&) = delete;

  // Requests seen since installation, failed ones included.
  static int64_t requests();
  // Blocks handed out and not released, and their bytes.
  static int64_t liveBlocks();
  static int64_t liveBytes();
  // The largest number of bytes asked for in a single request since installation or the last
  // ResetLargestRequest.
  static size_t largestRequest();
  static void ResetLargestRequest();

  // The k-th request from now (k >= 1) returns null; every later one succeeds again.
  static void FailRequestFromNow(int64_t k);
  // Every request from now on returns null, until FailNothing.
  static void FailEveryRequest();
  static void FailNothing();
  // Requests that were answered with null since installation.
  static int64_t failedRequests();
};

}  // namespace reliability
