#include "storage/storage_groups.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "dsp/allocator.h"
#include "dsp/elementary.h"
#include "dsp/fft.h"
#include "dsp/vector_ops.h"

namespace {

constexpr int64_t kReferenceBytes = static_cast<int64_t>(sizeof(void*));
constexpr int64_t kDoubleBytes = static_cast<int64_t>(sizeof(double));

// Sums byte counts in 64 bits; any overflow saturates the total at INT64_MAX.
class ByteCount {
 public:
  void Add(int64_t count, int64_t bytesEach) {
    int64_t bytes = 0;
    if (__builtin_mul_overflow(count, bytesEach, &bytes) ||
        __builtin_add_overflow(total_, bytes, &total_)) {
      total_ = INT64_MAX;
      saturated_ = true;
    }
  }
  // An array of count references to arrays of length elements each.
  void AddArrays(int64_t count, int64_t length, int64_t bytesEach) {
    int64_t elements = 0;
    if (__builtin_mul_overflow(count, length, &elements)) {
      saturated_ = true;
      total_ = INT64_MAX;
      return;
    }
    Add(count, kReferenceBytes);
    Add(elements, bytesEach);
  }
  int64_t Total() const { return saturated_ ? INT64_MAX : total_; }

 private:
  int64_t total_ = 0;
  bool saturated_ = false;
};

bool ShapeIsValid(const StorageShape& shape) {
  return shape.numMics > 0 && shape.blockLength > 0 && shape.historyLength > 0 &&
         shape.lagCount > 0 && shape.pairCount > 0;
}

// Obtains count elements for an absent reference; the memory is zeroed when asked.
template <typename T>
bool Obtain(T*& ref, int64_t count, bool zeroed = true) {
  if (ref != nullptr) return true;
  int64_t bytes = 0;
  if (count <= 0 || __builtin_mul_overflow(count, static_cast<int64_t>(sizeof(T)), &bytes))
    return false;
  if (bytes > kStorageBudgetBytes) return false;  // also keeps the size within a 32-bit size_t
  void* block = dsp::Allocate(static_cast<size_t>(bytes));
  if (block == nullptr) return false;
  if (zeroed) std::memset(block, 0, static_cast<size_t>(bytes));
  ref = static_cast<T*>(block);
  return true;
}

template <typename T>
void Give(T*& ref) {
  dsp::Release(ref);
  ref = nullptr;
}

// An array of count references (null until obtained) to arrays of length zeroed values.
// Entries still absent after an earlier failure are obtained now.
bool ObtainArrays(double**& refs, int32_t& recordedCount, int32_t count, int64_t length) {
  if (refs == nullptr) {
    if (!Obtain(refs, count)) return false;
    recordedCount = count;
  }
  for (int32_t k = 0; k < recordedCount; ++k) {
    if (!Obtain(refs[k], length)) return false;
  }
  return true;
}

void GiveArrays(double**& refs, int32_t& recordedCount) {
  if (refs == nullptr) return;
  for (int32_t k = 0; k < recordedCount; ++k) Give(refs[k]);
  Give(refs);
  recordedCount = 0;
}

void ZeroValues(double* values, int64_t count) {
  if (values != nullptr && count > 0)
    std::memset(values, 0, static_cast<size_t>(count) * sizeof(double));
}

bool ObtainTransforms(WorkingStorage& s, int32_t n) {
  const int32_t order =
      static_cast<int32_t>(dsp::Log(static_cast<double>(n)) / dsp::Log(2.0) + 0.0001);
  if (s.realFftSetup == nullptr) {
    dsp::RealFftSetup* setup = nullptr;
    dsp::RealFftCreate(&setup, order, dsp::kFftScaleInverse, dsp::kFftNoHint);
    if (setup == nullptr) return false;
    s.realFftSetup = setup;
  }
  if (s.realFftWork == nullptr) {
    int32_t bytes = 0;
    dsp::RealFftWorkSize(s.realFftSetup, &bytes);
    // A set-up that needs no work memory keeps a null work area.
    if (bytes > 0 && !Obtain(s.realFftWork, bytes, false)) return false;
  }
  if (s.complexFftSetup == nullptr) {
    dsp::ComplexFftSetup* setup = nullptr;
    dsp::ComplexFftCreate(&setup, order, dsp::kFftScaleInverse, dsp::kFftNoHint);
    if (setup == nullptr) return false;
    s.complexFftSetup = setup;
  }
  if (s.complexFftWork == nullptr) {
    int32_t bytes = 0;
    dsp::ComplexFftWorkSize(s.complexFftSetup, &bytes);
    if (bytes > 0 && !Obtain(s.complexFftWork, bytes, false)) return false;
  }
  return true;
}

}  // namespace

int64_t StorageBytes(const StorageShape& shape) {
  if (!ShapeIsValid(shape)) return INT64_MAX;
  const int64_t m = shape.numMics;
  const int64_t n = shape.blockLength;
  const int64_t h = shape.historyLength;
  const int64_t k = shape.lagCount;
  const int64_t p = shape.pairCount;
  int64_t matrix = 0;
  if (__builtin_mul_overflow(m, m, &matrix)) return INT64_MAX;

  ByteCount bytes;
  // Microphone group.
  bytes.AddArrays(m, n, kDoubleBytes);
  bytes.AddArrays(m, n, kDoubleBytes);
  // History group.
  bytes.AddArrays(m, h + n, kDoubleBytes);
  for (int family = 0; family < 3; ++family) bytes.AddArrays(k, matrix, kDoubleBytes);
  bytes.Add(2 * k, kDoubleBytes);
  // Pair group.
  bytes.Add(2 * p, kDoubleBytes);
  bytes.AddArrays(p, 4, kDoubleBytes);
  // Block group.
  bytes.Add(7 * n, kDoubleBytes);
  bytes.Add(2 * n, static_cast<int64_t>(sizeof(dsp::Complex)));
  bytes.Add(4 * (n / 2 + 1), kDoubleBytes);
  bytes.Add(n, kTransformBytesPerSample);
  bytes.Add(1, kTransformFixedBytes);
  // Lag group.
  bytes.Add(h, static_cast<int64_t>(sizeof(int32_t)));
  bytes.Add(2 * h, kDoubleBytes);
  return bytes.Total();
}

bool FitsStorageBudget(const StorageShape& shape) {
  return StorageBytes(shape) <= kStorageBudgetBytes;
}

bool BuildHistoryGroup(WorkingStorage& s, const StorageShape& shape) {
  if (!FitsStorageBudget(shape)) return false;
  const int64_t matrix = static_cast<int64_t>(shape.numMics) * shape.numMics;
  const int64_t bufferLength = static_cast<int64_t>(shape.historyLength) + shape.blockLength;
  return ObtainArrays(s.channelBuffer, s.channelBufferCount, shape.numMics, bufferLength) &&
         ObtainArrays(s.correlationMatrix, s.correlationMatrixCount, shape.lagCount, matrix) &&
         ObtainArrays(s.smoothedMatrix, s.smoothedMatrixCount, shape.lagCount, matrix) &&
         ObtainArrays(s.coefficientMatrix, s.coefficientMatrixCount, shape.lagCount, matrix) &&
         Obtain(s.logBesselState, shape.lagCount) && Obtain(s.logQuadraticState, shape.lagCount);
}

bool BuildMicrophoneGroup(WorkingStorage& s, const StorageShape& shape) {
  if (!FitsStorageBudget(shape)) return false;
  return ObtainArrays(s.channelSpectrum, s.channelSpectrumCount, shape.numMics,
                      shape.blockLength) &&
         ObtainArrays(s.cepstrumAverage, s.cepstrumAverageCount, shape.numMics,
                      shape.blockLength) &&
         BuildHistoryGroup(s, shape);
}

MicPair PairAt(int32_t numMics, int32_t p) {
  MicPair found{-1, -1};
  ForEachPairInOrder(numMics, [&](int32_t q, int32_t i, int32_t j) {
    if (q == p) found = MicPair{i, j};
  });
  return found;
}

void BuildPairBaselines(WorkingStorage& s, const StorageShape& shape) {
  if (s.pairBaselines == nullptr || s.pairScratch == nullptr || shape.pairCount <= 0) return;
  ForEachPairInOrder(shape.numMics, [&](int32_t p, int32_t i, int32_t j) {
    if (p < shape.pairCount) s.pairBaselines[p] = static_cast<double>(i - j) * shape.micDistance;
  });
  dsp::VecMultiply(s.pairBaselines, s.pairBaselines, s.pairScratch, shape.pairCount);
  double sum = 0.0;
  dsp::VecSum(s.pairScratch, shape.pairCount, &sum);
  s.baselineNormInverse = sum == 0.0 ? 0.0 : 1.0 / sum;
  ZeroValues(s.pairScratch, shape.pairCount);
}

bool BuildPairGroup(WorkingStorage& s, const StorageShape& shape) {
  if (!FitsStorageBudget(shape)) return false;
  if (!Obtain(s.pairScratch, shape.pairCount) || !Obtain(s.pairBaselines, shape.pairCount) ||
      !ObtainArrays(s.pairDelays, s.pairDelaysCount, shape.pairCount, 4)) {
    return false;
  }
  BuildPairBaselines(s, shape);
  return BuildMicrophoneGroup(s, shape);
}

bool BuildBlockGroup(WorkingStorage& s, const StorageShape& shape) {
  if (!FitsStorageBudget(shape)) return false;
  const int32_t n = shape.blockLength;
  const int32_t halfSpectrum = n / 2 + 1;
  if (!Obtain(s.blockScratch, n)) return false;
  if (s.expWindow == nullptr || s.expWindowInverse == nullptr) {
    Give(s.expWindow);
    Give(s.expWindowInverse);
    if (!Obtain(s.expWindow, n) || !Obtain(s.expWindowInverse, n)) return false;
    for (int32_t i = 0; i < n; ++i) {
      s.expWindow[i] = dsp::PowInteger(0.9985, i);
      s.expWindowInverse[i] = 1.0 / s.expWindow[i];
    }
  }
  if (!Obtain(s.complexScratchA, n) || !Obtain(s.complexScratchB, n) ||
      !Obtain(s.cepstrumScratch, n))
    return false;
  if (!ObtainTransforms(s, n)) return false;
  if (!Obtain(s.crossSpectrum, n) || !Obtain(s.autoSpectrumA, n) || !Obtain(s.autoSpectrumB, n))
    return false;
  for (double*& spectrum : s.noisePowerSpectra) {
    if (!Obtain(spectrum, halfSpectrum)) return false;
  }
  for (double*& spectrum : s.activePowerSpectra) {
    if (!Obtain(spectrum, halfSpectrum)) return false;
  }
  return BuildMicrophoneGroup(s, shape);
}

bool BuildLagGroup(WorkingStorage& s, const StorageShape& shape) {
  if (!FitsStorageBudget(shape)) return false;
  const int32_t h = shape.historyLength;
  return Obtain(s.peakIndexScratch, h) && Obtain(s.peakValueScratch, h) &&
         Obtain(s.correlationWindow, h) && BuildHistoryGroup(s, shape);
}

bool BuildAllStorage(WorkingStorage& s, const StorageShape& shape) {
  return BuildPairGroup(s, shape) && BuildBlockGroup(s, shape) && BuildLagGroup(s, shape);
}

void ReleaseHistoryGroup(WorkingStorage& s) {
  GiveArrays(s.channelBuffer, s.channelBufferCount);
  GiveArrays(s.correlationMatrix, s.correlationMatrixCount);
  GiveArrays(s.smoothedMatrix, s.smoothedMatrixCount);
  GiveArrays(s.coefficientMatrix, s.coefficientMatrixCount);
  Give(s.logBesselState);
  Give(s.logQuadraticState);
}

void ReleaseMicrophoneGroup(WorkingStorage& s) {
  GiveArrays(s.channelSpectrum, s.channelSpectrumCount);
  GiveArrays(s.cepstrumAverage, s.cepstrumAverageCount);
}

void ReleasePairGroup(WorkingStorage& s) {
  Give(s.pairScratch);
  Give(s.pairBaselines);
  GiveArrays(s.pairDelays, s.pairDelaysCount);
  s.baselineNormInverse = 0.0;
  ReleaseMicrophoneGroup(s);
  ReleaseHistoryGroup(s);
}

void ReleaseBlockGroup(WorkingStorage& s) {
  Give(s.blockScratch);
  Give(s.expWindow);
  Give(s.expWindowInverse);
  Give(s.complexScratchA);
  Give(s.complexScratchB);
  Give(s.cepstrumScratch);
  if (s.realFftSetup != nullptr) dsp::RealFftDestroy(s.realFftSetup);
  s.realFftSetup = nullptr;
  Give(s.realFftWork);
  if (s.complexFftSetup != nullptr) dsp::ComplexFftDestroy(s.complexFftSetup);
  s.complexFftSetup = nullptr;
  Give(s.complexFftWork);
  Give(s.crossSpectrum);
  Give(s.autoSpectrumA);
  Give(s.autoSpectrumB);
  for (double*& spectrum : s.noisePowerSpectra) Give(spectrum);
  for (double*& spectrum : s.activePowerSpectra) Give(spectrum);
  ReleaseMicrophoneGroup(s);
  ReleaseHistoryGroup(s);
}

void ReleaseLagItems(WorkingStorage& s) {
  Give(s.peakIndexScratch);
  Give(s.peakValueScratch);
  Give(s.correlationWindow);
}

void ReleaseLagGroup(WorkingStorage& s) {
  ReleaseLagItems(s);
  ReleaseHistoryGroup(s);
}

void ReleaseAllStorage(WorkingStorage& s) {
  ReleasePairGroup(s);
  ReleaseLagItems(s);
  ReleaseBlockGroup(s);
}

void ClearMethodState(WorkingStorage& s, const StorageShape& shape) {
  const int64_t n = shape.blockLength;
  ZeroValues(s.crossSpectrum, n);
  ZeroValues(s.autoSpectrumA, n);
  ZeroValues(s.autoSpectrumB, n);
  ZeroValues(s.logQuadraticState, shape.lagCount);
  ZeroValues(s.logBesselState, shape.lagCount);
  if (s.smoothedMatrix != nullptr) {
    const int64_t matrix = static_cast<int64_t>(shape.numMics) * shape.numMics;
    for (int32_t k = 0; k < s.smoothedMatrixCount; ++k) ZeroValues(s.smoothedMatrix[k], matrix);
  }
  for (double* spectrum : s.noisePowerSpectra) ZeroValues(spectrum, n / 2 + 1);
  for (double* spectrum : s.activePowerSpectra) ZeroValues(spectrum, n / 2 + 1);
}

void ClearCepstra(WorkingStorage& s, const StorageShape& shape) {
  if (s.cepstrumAverage == nullptr) return;
  for (int32_t k = 0; k < s.cepstrumAverageCount; ++k)
    ZeroValues(s.cepstrumAverage[k], shape.blockLength);
}

void ClearChannelHistories(WorkingStorage& s, const StorageShape& shape) {
  if (s.channelBuffer == nullptr) return;
  const int64_t length = static_cast<int64_t>(shape.historyLength) + shape.blockLength;
  for (int32_t k = 0; k < s.channelBufferCount; ++k) ZeroValues(s.channelBuffer[k], length);
}
