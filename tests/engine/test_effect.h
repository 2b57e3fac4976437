// An effect state built as the plug-in builds it, for driving each engine stage on its own:
// the real construction (every default) against the in-process host, then the shape's settings
// and the geometry derived from them, and the working storage built anew for them by the real
// storage builder. The settings are written directly, so that a stage can be tried on shapes
// (a block of 8 samples, say) that the setting handlers would limit.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "config/construction.h"
#include "config/effect_state.h"
#include "config/geometry.h"
#include "config/storage_for_settings.h"
#include "storage/storage_groups.h"
#include "support/in_process_host.h"

struct TestShape {
  int32_t numMics = 2;
  double micDistance = 0.05;
  int32_t sampleRate = 48000;
  int32_t blockLength = 64;
  int32_t hostBufferLength = 256;
  int32_t numSources = 1;
  int32_t algorithm = AlgorithmCrossCorrelation;
  double smoothing = 0.95;
};

class TestEffect {
 public:
  explicit TestEffect(const TestShape& shape = TestShape{})
      : host_(test_support::HostValues{shape.hostBufferLength, shape.sampleRate, 0}) {
    if (!ConstructEffectState(e, host_.bareEffect())) std::abort();
    ReleaseAllStorage(e.storage);
    Settings& s = e.settings;
    s.numMics = shape.numMics;
    s.micDistance = shape.micDistance;
    s.blockLength = shape.blockLength;
    s.numSources = shape.numSources;
    s.algorithm = shape.algorithm;
    s.smoothing = shape.smoothing;
    s.framesPerBuffer = FramesPerBuffer(s.hostBufferLength, s.blockLength);
    s.frameSizeWarning = 0;
    RecomputeGeometry(s);
    StartNoiseEstimate(e.processing, s.noiseReferenceLevel, s.blockLength);
    StartDirectionOutput(e.processing, s.numSources);
    if (!BuildAllStorage(e.storage, ShapeOf(s))) std::abort();
  }

  ~TestEffect() { ReleaseEffectState(e); }

  TestEffect(const TestEffect&) = delete;
  TestEffect& operator=(const TestEffect&) = delete;

  // The current block of microphone m in its channel buffer.
  double* Block(int32_t m) { return e.storage.channelBuffer[m] + e.settings.historyLength; }

 private:
  test_support::InProcessHost host_;

 public:
  EffectState e{};
};
