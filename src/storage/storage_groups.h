// The five storage groups of an effect object and their build and release operations.
//
// Groups depend on each other: building the pair or block group also builds the microphone
// group, building the microphone or lag group also builds the history group; releasing the
// pair or block group also releases the microphone and history groups, releasing the lag group
// also releases the history group. A build skips every item that is already present, so a
// build after a partial failure completes what is missing. A release skips null references
// and nulls what it gives back, so releasing twice is harmless.
//
// Every build first checks, in 64 bits, that the whole working storage of the shape fits
// kStorageBudgetBytes; a shape that does not is refused like a failed allocation. A build
// returns false at its first failure and leaves everything obtained so far referenced.
// All memory comes from the allocator hooks of dsp/allocator.h.
#pragma once

#include <cstdint>

#include "storage/pair_order.h"
#include "storage/working_storage.h"

// The most working storage one effect object may hold.
inline constexpr int64_t kStorageBudgetBytes = int64_t{512} << 20;

// Allowance for the two transform set-ups and their work areas, whose exact sizes are only
// known once the set-ups exist: so much per block sample, plus so much for their headers and
// alignment.
inline constexpr int64_t kTransformBytesPerSample = 64;
inline constexpr int64_t kTransformFixedBytes = 4096;

// Bytes of the whole working storage for a shape; INT64_MAX when the count overflows or a
// count of the shape is not positive.
int64_t StorageBytes(const StorageShape& shape);
bool FitsStorageBudget(const StorageShape& shape);

// channelSpectrum, cepstrumAverage; then the history group.
bool BuildMicrophoneGroup(WorkingStorage& s, const StorageShape& shape);
// channelBuffer, correlationMatrix, smoothedMatrix, coefficientMatrix, logBesselState,
// logQuadraticState.
bool BuildHistoryGroup(WorkingStorage& s, const StorageShape& shape);
// pairScratch, pairBaselines, pairDelays; BuildPairBaselines; then the microphone group.
bool BuildPairGroup(WorkingStorage& s, const StorageShape& shape);
// The block buffers, the two transform set-ups and their work areas, the smoothed spectra;
// then the microphone group.
bool BuildBlockGroup(WorkingStorage& s, const StorageShape& shape);
// peakIndexScratch, peakValueScratch, correlationWindow; then the history group.
bool BuildLagGroup(WorkingStorage& s, const StorageShape& shape);
// Construction order: pair (with microphone and history), block, lag.
bool BuildAllStorage(WorkingStorage& s, const StorageShape& shape);

// pairBaselines[p] = (i - j) * micDistance in pair order (storage/pair_order.h), and
// baselineNormInverse. Does nothing while the pair group is absent.
void BuildPairBaselines(WorkingStorage& s, const StorageShape& shape);

void ReleaseMicrophoneGroup(WorkingStorage& s);
void ReleaseHistoryGroup(WorkingStorage& s);
void ReleasePairGroup(WorkingStorage& s);   // also the microphone and history groups
void ReleaseBlockGroup(WorkingStorage& s);  // also the microphone and history groups
void ReleaseLagGroup(WorkingStorage& s);    // also the history group
void ReleaseLagItems(WorkingStorage& s);    // the three lag items only
// Destruction order: pair (with microphone and history), the lag items, block.
void ReleaseAllStorage(WorkingStorage& s);

// Clears the state the estimation methods accumulate (crossSpectrum, autoSpectrumA and B,
// logQuadraticState, logBesselState, every smoothedMatrix, noisePowerSpectra and
// activePowerSpectra), skipping absent items.
void ClearMethodState(WorkingStorage& s, const StorageShape& shape);
// Clears the running cepstra of every microphone, skipping absent items.
void ClearCepstra(WorkingStorage& s, const StorageShape& shape);
// Clears every microphone's channel history and block, skipping absent items.
void ClearChannelHistories(WorkingStorage& s, const StorageShape& shape);
