// The work area of one transform call: the caller's area aligned up to 64 bytes, or a temporary
// block held for the duration of the call when the caller gave none. Internal to src/dsp.
#pragma once

#include <cstdint>

#include "dsp/allocator.h"
#include "dsp/status.h"

namespace dsp {

class FftWorkArea {
 public:
  FftWorkArea() = default;
  FftWorkArea(const FftWorkArea&) = delete;
  FftWorkArea& operator=(const FftWorkArea&) = delete;
  ~FftWorkArea() { AlignedFree(temporary_); }

  // StatusNoMemory when the set-up needs work memory, none was given and none can be had.
  Status Acquire(int32_t workSize, uint8_t* given) {
    if (workSize <= 0) return StatusOk;
    if (given != nullptr) {
      const uintptr_t address = reinterpret_cast<uintptr_t>(given);
      area_ = reinterpret_cast<double*>(given + ((64 - (address & 63)) & 63));
      return StatusOk;
    }
    temporary_ = AlignedAlloc(workSize);
    if (temporary_ == nullptr) return StatusNoMemory;
    area_ = static_cast<double*>(temporary_);
    return StatusOk;
  }

  double* area() const { return area_; }

 private:
  double* area_ = nullptr;
  void* temporary_ = nullptr;
};

}  // namespace dsp
