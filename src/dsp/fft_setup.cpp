// Creation, work size and destruction of both set-up kinds.
#include "dsp/fft_setup.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "dsp/allocator.h"
#include "dsp/fft_tables.h"

namespace dsp {

namespace {

// Builds a set-up as one allocation holding the record and then its tables, so a single free
// releases everything. The public create, work-size and destroy functions are thin wrappers that
// pass their kind to shared helpers, and the stored kind lets those helpers refuse a set-up of the
// other type. Work memory is settled at creation: TransformScratch later picks its buffer from the
// recorded workSize. The header size is rounded up to a multiple of 64, say 200 to 256, so that
// the tables after it start on a 64-byte boundary.
constexpr int64_t kHeaderBytes = (sizeof(FftSetupRecord) + 63) / 64 * 64;
constexpr int32_t kLargestCheckedOrder = 30;

bool IsScalingCode(int32_t scaling) {
  return scaling == kFftScaleForward || scaling == kFftScaleInverse ||
         scaling == kFftScaleSymmetric || scaling == kFftScaleNone;
}

// The order of the complex transform inside a set-up, or -1 when it has none (real orders 0, 1
// are computed directly).
int32_t PlanOrder(int32_t kind, int32_t order) {
  if (kind == kComplexSetupKind) return order;
  // A real transform of 2^order samples runs as a complex one of half as many points: order 5, 32
  // samples, needs a plan of order 4, 16 points.
  return order >= 2 ? order - 1 : -1;
}

Status CreateSetup(FftSetupRecord** out, int32_t kind, int32_t maxOrder, int32_t order,
                   int32_t scaling, int32_t hint) {
  if (out == nullptr) return StatusNullPointer;
  // This bound comes before the scaling check and the kind's own limit after it. A real order of
  // 28 with a bad scaling code therefore reports StatusBadScaling, while 31 reports
  // StatusBadOrder.
  if (order < 0 || order > kLargestCheckedOrder) return StatusBadOrder;
  if (!IsScalingCode(scaling)) return StatusBadScaling;
  if (order > maxOrder) return StatusBadOrder;

  const int32_t planOrder = PlanOrder(kind, order);
  const int64_t planBytes = planOrder >= 0 ? ComplexPlanTableBytes(planOrder) : 0;
  const int64_t splitBytes = kind == kRealSetupKind ? SplitTableBytes(order) : 0;
  // Summed in 64 bits so that the size can be compared with INT32_MAX before it is narrowed for
  // AlignedAlloc. The tables are placed below by the same terms: plan at kHeaderBytes, split table
  // planBytes further on.
  const int64_t totalBytes = kHeaderBytes + planBytes + splitBytes;
  if (totalBytes > INT32_MAX) return StatusNoMemory;

  auto* block = static_cast<unsigned char*>(AlignedAlloc(static_cast<int32_t>(totalBytes)));
  if (block == nullptr) return StatusNoMemory;

  auto* record = reinterpret_cast<FftSetupRecord*>(block);
  // The zeros are the final values for whatever the branches below skip: both scaled flags and
  // scaleFactor without scaling, the plan for real orders 0 and 1, and splitTwiddles for complex
  // set-ups.
  std::memset(record, 0, sizeof *record);
  record->kind = kind;
  record->order = order;
  const double n = std::ldexp(1.0, order);
  switch (scaling) {
    case kFftScaleForward:
      record->forwardScaled = 1;
      record->scaleFactor = 1.0 / n;
      break;
    case kFftScaleInverse:
      record->inverseScaled = 1;
      record->scaleFactor = 1.0 / n;
      break;
    case kFftScaleSymmetric:
      record->forwardScaled = 1;
      record->inverseScaled = 1;
      // Each direction contributes 1/sqrt(N), so a round trip is scaled by 1/N in total. For order
      // 4, N is 16 and the factor 0.25.
      record->scaleFactor = 1.0 / std::sqrt(n);
      break;
    default: break;  // kFftScaleNone: unscaled both ways
  }
  record->hint = hint;
  if (planOrder >= 0) {
    BuildComplexPlan(record->plan, planOrder, block + kHeaderBytes);
  }
  if (kind == kRealSetupKind) {
    auto* split = reinterpret_cast<double*>(block + kHeaderBytes + planBytes);
    // The split table carries the scale of each direction, with 1.0 standing for unscaled. Passing
    // scaleFactor itself would hand over 0 when no scaling was chosen.
    BuildSplitTable(order, record->forwardScaled ? record->scaleFactor : 1.0,
                    record->inverseScaled ? record->scaleFactor : 1.0, split);
    record->splitTwiddles = split;
  }
  record->kernel = FftKernelFor(WidestFftKernel());
  // Beyond the stack area a transform needs work memory for its second buffer.
  const int64_t scratchDoubles = planOrder >= 0 ? 2 * (int64_t{1} << planOrder) : 0;
  // Real order 11 has a plan of 1024 points and needs 2048 doubles, which just fit the stack area,
  // so workSize is 0. Order 12 needs 4096 doubles, or 32768 bytes.
  record->workSize =
      scratchDoubles > kStackScratchDoubles
          ? static_cast<int32_t>(scratchDoubles * static_cast<int64_t>(sizeof(double)))
          : 0;
  record->ownsMemory = 1;
  record->memoryBlock = block;
  *out = record;
  return StatusOk;
}

}  // namespace

TransformScratch::TransformScratch(const FftSetupRecord* setup, uint8_t* work) {
  if (setup->workSize == 0) {
    scratch_ = stack_;
  } else if (work != nullptr) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(work);
    // Skips 0 to 63 bytes to reach a 64-byte boundary: an address ending 10 past one moves on by
    // 54. The buffer must have the extra 64 bytes that WorkSize adds.
    scratch_ = reinterpret_cast<double*>(work + ((64 - address % 64) % 64));
  } else {
    // Callers must test get() for null, since this allocation can fail and a constructor returns
    // no status.
    temporary_ = AlignedAlloc(setup->workSize);
    scratch_ = static_cast<double*>(temporary_);
  }
}

// temporary_ is still null unless the constructor allocated a block, so the caller's work area is
// never released here.
TransformScratch::~TransformScratch() { AlignedFree(temporary_); }

namespace {

Status WorkSize(const FftSetupRecord* setup, int32_t kind, int32_t* bytes) {
  // On either error *bytes is left unwritten.
  if (setup == nullptr || bytes == nullptr) return StatusNullPointer;
  if (setup->kind != kind) return StatusWrongSetup;
  *bytes = setup->workSize > 0 ? setup->workSize + 64 : 0;
  return StatusOk;
}

Status Destroy(FftSetupRecord* setup, int32_t kind) {
  if (setup == nullptr) return StatusNullPointer;
  if (setup->kind != kind) return StatusWrongSetup;
  // Must precede the free, because the record lies inside the block being released.
  setup->kind = kDestroyedSetupKind;
  if (setup->ownsMemory == 1) AlignedFree(setup->memoryBlock);
  return StatusOk;
}

}  // namespace

Status RealFftCreate(RealFftSetup** out, int32_t order, int32_t scaling, int32_t hint) {
  FftSetupRecord* record = nullptr;
  const Status status =
      CreateSetup(out != nullptr ? &record : nullptr, kRealSetupKind, 27, order, scaling, hint);
  if (status == StatusOk) *out = static_cast<RealFftSetup*>(record);
  return status;
}

Status ComplexFftCreate(ComplexFftSetup** out, int32_t order, int32_t scaling, int32_t hint) {
  FftSetupRecord* record = nullptr;
  const Status status =
      CreateSetup(out != nullptr ? &record : nullptr, kComplexSetupKind, 26, order, scaling, hint);
  if (status == StatusOk) *out = static_cast<ComplexFftSetup*>(record);
  return status;
}

Status RealFftWorkSize(const RealFftSetup* setup, int32_t* bytes) {
  return WorkSize(setup, kRealSetupKind, bytes);
}

Status ComplexFftWorkSize(const ComplexFftSetup* setup, int32_t* bytes) {
  return WorkSize(setup, kComplexSetupKind, bytes);
}

Status RealFftDestroy(RealFftSetup* setup) { return Destroy(setup, kRealSetupKind); }

Status ComplexFftDestroy(ComplexFftSetup* setup) { return Destroy(setup, kComplexSetupKind); }

}  // namespace dsp
