/*
 * Lists each block a working storage should hold for a given shape and compares the list with what
 * the test allocator recorded. ItemsOf builds the list from the shape and the storage's current
 * pointers; Mismatch walks it and reports the first item that differs. The two public checks
 * differ only in whether an absent item is an error. The allocator must have been installed before
 * the storage was built, or its blocks are unknown to the registry.
 */
#include "support/storage_items.h"

namespace storage_test {

namespace {

constexpr int64_t kD = sizeof(double);
constexpr int64_t kPtr = sizeof(void*);

void AddArrays(std::vector<Item>& items, Group g, const std::string& name, double* const* refs,
               int32_t count, int64_t length) {
  // The array of pointers goes in ahead of the arrays it points to, so its own absence or wrong
  // size is reported first.
  items.push_back({g, name, refs, count * kPtr, true});
  // When the outer array is absent its elements cannot be read, so only the outer item is listed.
  // When it is present, count entries are read from it here, before its size has been checked.
  for (int32_t k = 0; refs != nullptr && k < count; ++k) {
    items.push_back({g, name + "[" + std::to_string(k) + "]", refs[k], length * kD});
  }
}

std::string Mismatch(const WorkingStorage& s, const StorageShape& shape,
                     const test_support::TestAllocator& registry, bool requireAll) {
  for (const Item& item : ItemsOf(s, shape)) {
    if (item.ref == nullptr) {
      if (requireAll) return item.name + " is absent";
      continue;
    }
    // SizeOf answers -1 for an address that is not the start of a live block, so a stale pointer
    // shows up as "holds -1 bytes". An item listed with -1 skips the comparison and is tested for
    // presence only.
    if (item.bytes >= 0 && registry.SizeOf(item.ref) != item.bytes) {
      return item.name + " holds " + std::to_string(registry.SizeOf(item.ref)) + " bytes, not " +
             std::to_string(item.bytes);
    }
  }
  return "";
}

}  // namespace

std::vector<Item> ItemsOf(const WorkingStorage& s, const StorageShape& shape) {
  // The sizes are widened to 64 bits so that products such as m * m * 8 are not formed in 32.
  const int64_t m = shape.numMics, n = shape.blockLength, h = shape.historyLength,
                k = shape.lagCount, p = shape.pairCount;
  std::vector<Item> items;
  AddArrays(items, Microphone, "channelSpectrum", s.channelSpectrum, shape.numMics, n);
  AddArrays(items, Microphone, "cepstrumAverage", s.cepstrumAverage, shape.numMics, n);
  // Each channel keeps its history and one block in one piece: h = 1024 and n = 256 make 1280
  // doubles, 10240 bytes.
  AddArrays(items, History, "channelBuffer", s.channelBuffer, shape.numMics, h + n);
  // One square matrix over the microphones for each lag: 4 microphones make 16 doubles, 128 bytes.
  AddArrays(items, History, "correlationMatrix", s.correlationMatrix, shape.lagCount, m * m);
  AddArrays(items, History, "smoothedMatrix", s.smoothedMatrix, shape.lagCount, m * m);
  AddArrays(items, History, "coefficientMatrix", s.coefficientMatrix, shape.lagCount, m * m);
  items.push_back({History, "logBesselState", s.logBesselState, k * kD});
  items.push_back({History, "logQuadraticState", s.logQuadraticState, k * kD});
  items.push_back({Pair, "pairScratch", s.pairScratch, p * kD});
  items.push_back({Pair, "pairBaselines", s.pairBaselines, p * kD});
  // Four doubles for each pair, 32 bytes, whatever the shape.
  AddArrays(items, Pair, "pairDelays", s.pairDelays, shape.pairCount, 4);
  items.push_back({Block, "blockScratch", s.blockScratch, n * kD});
  items.push_back({Block, "expWindow", s.expWindow, n * kD});
  items.push_back({Block, "expWindowInverse", s.expWindowInverse, n * kD});
  // The complex scratch takes two doubles for each of the n values, so n = 512 makes 8192 bytes.
  items.push_back({Block, "complexScratchA", s.complexScratchA, n * 2 * kD});
  items.push_back({Block, "complexScratchB", s.complexScratchB, n * 2 * kD});
  items.push_back({Block, "cepstrumScratch", s.cepstrumScratch, n * kD});
  items.push_back({Block, "realFftSetup", s.realFftSetup, -1});
  items.push_back({Block, "complexFftSetup", s.complexFftSetup, -1});
  items.push_back({Block, "crossSpectrum", s.crossSpectrum, n * kD});
  items.push_back({Block, "autoSpectrumA", s.autoSpectrumA, n * kD});
  items.push_back({Block, "autoSpectrumB", s.autoSpectrumB, n * kD});
  // A power spectrum holds the bins from 0 to n / 2 inclusive: n = 512 makes 257 doubles, 2056
  // bytes.
  items.push_back({Block, "noisePowerSpectra[0]", s.noisePowerSpectra[0], (n / 2 + 1) * kD});
  items.push_back({Block, "noisePowerSpectra[1]", s.noisePowerSpectra[1], (n / 2 + 1) * kD});
  items.push_back({Block, "activePowerSpectra[0]", s.activePowerSpectra[0], (n / 2 + 1) * kD});
  items.push_back({Block, "activePowerSpectra[1]", s.activePowerSpectra[1], (n / 2 + 1) * kD});
  // Peak indices take 4 bytes each, while the peak values beside them take 8, over the same h
  // entries.
  items.push_back({Lag, "peakIndexScratch", s.peakIndexScratch, h * 4});
  items.push_back({Lag, "peakValueScratch", s.peakValueScratch, h * kD});
  items.push_back({Lag, "correlationWindow", s.correlationWindow, h * kD});
  return items;
}

std::string PresentItemsMismatch(const WorkingStorage& s, const StorageShape& shape,
                                 const test_support::TestAllocator& registry) {
  return Mismatch(s, shape, registry, false);
}

std::string CompleteStorageMismatch(const WorkingStorage& s, const StorageShape& shape,
                                    const test_support::TestAllocator& registry) {
  return Mismatch(s, shape, registry, true);
}

}  // namespace storage_test
