/*
 * Copies the microphone samples to the outputs, then works through the host buffer block by block:
 * gather, check, estimate, write one direction frame. The blocks share one effect state, so they
 * have to run in time order. A block that is not finite or not active skips the estimation, yet
 * its frame is still written from doaOutput.
 */
#include "engine/process_cycle.h"

#include <cstdint>
#include <cstring>

#include "config/storage_for_settings.h"
#include "engine/activity_detector.h"
#include "engine/block_gather.h"
#include "engine/cepstral_prefilter.h"
#include "engine/cross_correlation.h"
#include "engine/direction_postfilter.h"
#include "engine/method_dispatch.h"
#include "storage/storage_groups.h"

namespace {

double* PinBuffer(QVPin** pins, int32_t index) {
  QVPin* pin = pins[index];
  return pin == nullptr ? nullptr : pin->samples;
}

void CopySamples(const double* src, double* dst, int32_t count) {
  // Equal pointers need no copy; memmove keeps partly overlapping buffers correct as well.
  if (src == dst || count <= 0) return;
  std::memmove(dst, src, static_cast<size_t>(count) * sizeof(double));
}

void PassThrough(const EffectState& e, QVPin** inputs, QVPin** outputs) {
  const Settings& s = e.settings;
  if (s.ioStructure != 0) {
    double* out = PinBuffer(outputs, 0);
    if (out != nullptr) CopySamples(inputs[0]->samples, out, s.numMics * s.hostBufferLength);
    return;
  }
  for (int32_t m = 0; m < s.numMics; ++m) {
    double* out = PinBuffer(outputs, m);
    if (out != nullptr) CopySamples(inputs[m]->samples, out, s.hostBufferLength);
  }
}

void ProcessBlock(EffectState& e, const GatheredBlock& block) {
  const Settings& s = e.settings;
  // Leaving before ClassifyBlock keeps the energy of a non-finite block out of the activity
  // detector.
  if (!block.finite) return;
  const bool active = ClassifyBlock(e.processing, block.energy);
  if (!active) {
    if (s.algorithm == AlgorithmEckart) LearnEckartNoise(e);
    return;
  }
  if (s.cepstralPrefilter != 0) PrefilterOuterChannels(e);
  RunSelectedMethods(e);
  // Runs after all selected branches, so it works on the directions the last of them left.
  PostFilterDirections(e.processing, s.numSources, s.smoothing);
}

void WriteFrame(const EffectState& e, QVPin** outputs, int32_t g) {
  const Settings& s = e.settings;
  // The DOA pin follows the copies: index 1 after the single serial copy, index 4 with four
  // parallel microphones.
  const int32_t doaPin = s.ioStructure != 0 ? 1 : s.numMics;
  double* frames = PinBuffer(outputs, doaPin);
  if (frames != nullptr) {
    for (int32_t j = 0; j < kDirectionSlots; ++j) {
      frames[static_cast<size_t>(g) * kDirectionSlots + j] = e.processing.doaOutput[j];
    }
  }
  double* chosen = PinBuffer(outputs, doaPin + 1);
  // currentSource counts from 1. Every block overwrites this one value, so the last block of the
  // buffer decides it.
  if (chosen != nullptr) chosen[0] = e.processing.doaOutput[s.currentSource - 1];
}

}  // namespace

int32_t Process(EffectState& e, QVPin** inputs, QVPin** outputs) {
  // These cases skip the microphone copies too, so the output buffers keep their contents.
  if (e.settings.frameSizeWarning != 0 || e.storageIncomplete || e.workOverBudget) return 1;
  // A host that has announced no pins hands no pin lists; there is nothing to read or write.
  if (inputs == nullptr || outputs == nullptr) return 1;
  PassThrough(e, inputs, outputs);
  for (int32_t g = 0; g < e.settings.framesPerBuffer; ++g) {
    ProcessBlock(e, GatherBlock(e, inputs, g));
    WriteFrame(e, outputs, g);
  }
  return 1;
}

void Reset(EffectState& e) {
  const Settings& s = e.settings;
  ProcessingState& p = e.processing;
  const StorageShape shape = ShapeOf(s);
  ClearChannelHistories(e.storage, shape);
  ClearCepstra(e.storage, shape);
  ClearMethodState(e.storage, shape);

  // Has to come before the loop, which copies the starting directions from doaOutput into
  // doaPrevious.
  StartDirectionOutput(p, s.numSources);
  for (int32_t j = 0; j < kDirectionSlots; ++j) {
    p.doaPrevious[j] = p.doaOutput[j];
    for (double& value : p.doaHistory[j]) value = 0.0;
  }
  StartNoiseEstimate(p, s.noiseReferenceLevel, s.blockLength);
  p.updateCounter = 0;
}
