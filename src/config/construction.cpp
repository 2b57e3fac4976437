#include "config/construction.h"

#include "abi/host_call.h"
#include "config/geometry.h"
#include "config/property_table.h"
#include "config/storage_for_settings.h"
#include "config/work_budget.h"
#include "storage/storage_groups.h"

namespace {

constexpr double kHostScaleReferenceLevel = 67108860.0;  // the host delivers 32-bit scaled samples
constexpr double kUnitReferenceLevel = 1024.0;
constexpr int32_t kHostScaleAnswer = 2;

}  // namespace

bool ConstructEffectState(EffectState& e, QVEffect* host) {
  Settings& s = e.settings;
  ProcessingState& p = e.processing;

  // The option list of "Tracking Algorithm" refers to these; they live as long as the effect.
  for (int32_t i = 0; i < kAlgorithmCount; ++i) s.algorithmCodes[i] = kAlgorithmCodes[i];

  // A host that answers a negative length or rate is taken to have none, so that no count or
  // size below ever turns negative.
  const int32_t bufferLength = CallHost(host, QVCodeHostValue, 0, 1);
  s.hostBufferLength = bufferLength > 0 ? bufferLength : 0;
  const int32_t sampleRate = CallHost(host, QVCodeHostValue, 1, 1);
  s.sampleRate = sampleRate > 0 ? sampleRate : 0;

  // The user's settings start at the property table's values.
  s.micDistance = InitialOf<double>(PropertyMicDistance);
  s.numMics = InitialOf<int32_t>(PropertyNumMics);
  s.smoothing = InitialOf<double>(PropertySmoothing);
  s.ioStructure = InitialOf<uint8_t>(PropertyIoStructure);
  s.cepstralPrefilter = InitialOf<uint8_t>(PropertyCepstralPrefilter);
  s.algorithm = InitialOf<int32_t>(PropertyAlgorithm);
  s.numSources = InitialOf<int32_t>(PropertyNumSources);
  s.blockLength = InitialOf<int32_t>(PropertyBlockLength);

  s.frameSizeWarning = FrameSizeTest(s.hostBufferLength, s.blockLength);

  s.cepstralFactor = 0.06;
  s.framesPerBuffer = FramesPerBuffer(s.hostBufferLength, s.blockLength);
  // Slot 0 holds the one source's direction, 0 until a block is processed; the slots beyond
  // numSources are empty from the start, as in every output frame.
  StartDirectionOutput(p, s.numSources);

  // maxLag, maxTotalLag, historyLength, outerPair, pairCount, entropyOrder, entropyConstant.
  RecomputeGeometry(s);
  s.updateInterval = InitialOf<int32_t>(PropertyUpdateInterval);

  s.preWhitening = InitialOf<uint8_t>(PropertyPreWhitening);
  s.currentSource = InitialOf<int32_t>(PropertyCurrentSource);
  for (auto& slot : p.doaHistory)
    for (double& d : slot) d = 0.0;

  const int32_t scale = CallHost(host, QVCodeReferenceLevel, 1, 0);
  s.noiseReferenceLevel =
      scale == kHostScaleAnswer ? kHostScaleReferenceLevel : kUnitReferenceLevel;

  p.noiseEnergySmoothing = 0.75;
  p.activityRatio = 4.0;
  e.storage = WorkingStorage{};
  StartNoiseEstimate(p, s.noiseReferenceLevel, s.blockLength);

  // Working storage, in this order: the pair group, the block group, the lag group (each
  // also builds the groups it depends on). Any failure returns false here.
  e.storageIncomplete = !BuildAllStorage(e.storage, ShapeOf(s));
  e.workOverBudget = !FitsWorkBudget(s);
  return !e.storageIncomplete;
}

void ReleaseEffectState(EffectState& e) {
  // Working storage, in this order: the pair group (with the microphone and history groups),
  // peakIndexScratch, peakValueScratch and correlationWindow, then the block group (with the
  // two transform set-ups).
  ReleaseAllStorage(e.storage);
}
