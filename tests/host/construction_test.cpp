// Construction and destruction of the effect object, seen from inside.
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "config/property_handlers.h"
#include "host/exports.h"
#include "host/plugin.h"
#include "support/in_process_host.h"

namespace {

using test_support::HostValues;
using test_support::InProcessHost;

// LoadEffect through the host with the creation values 11 and 22.
PlugIn* Load(InProcessHost& host) {
  return host.Load(11, 22) ? static_cast<PlugIn*>(host.effect()) : nullptr;
}

TEST(Construction, EveryDefault) {
  InProcessHost host(HostValues{4096, 48000, 0});
  PlugIn* p = Load(host);
  ASSERT_NE(p, nullptr);
  const Settings& s = p->state.settings;
  const ProcessingState& q = p->state.processing;
  EXPECT_EQ(s.hostBufferLength, 4096);
  EXPECT_EQ(s.sampleRate, 48000);
  const int32_t codes[7] = {1, 2, 4, 8, 16, 32, 64};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(s.algorithmCodes[i], codes[i]);
  EXPECT_EQ(s.micDistance, 0.01);
  EXPECT_EQ(s.numMics, 4);
  EXPECT_EQ(s.pairCount, 6);
  EXPECT_EQ(s.smoothing, 0.95);
  EXPECT_EQ(s.ioStructure, 0);
  EXPECT_EQ(s.cepstralPrefilter, 0);
  EXPECT_EQ(s.algorithm, 1);
  EXPECT_EQ(s.numSources, 1);
  EXPECT_EQ(s.blockLength, 1024);
  EXPECT_EQ(s.frameSizeWarning, 0);
  EXPECT_EQ(s.cepstralFactor, 0.06);
  EXPECT_EQ(s.framesPerBuffer, 4);
  EXPECT_EQ(s.maxLag, 2);
  EXPECT_EQ(s.maxTotalLag, 6);
  EXPECT_EQ(s.historyLength, 13);
  EXPECT_EQ(s.outerPair[0], 0);
  EXPECT_EQ(s.outerPair[1], 3);
  EXPECT_EQ(s.updateInterval, 1);
  EXPECT_EQ(s.entropyOrder, -1);
  EXPECT_DOUBLE_EQ(s.entropyConstant, std::pow(6.283185307179586, 4) * 0.25);
  EXPECT_NEAR(s.entropyConstant, 389.636, 1e-3);
  EXPECT_EQ(s.preWhitening, 0);
  EXPECT_EQ(s.currentSource, 1);
  // One source: slot 0 starts at 0, the empty slots at 999.
  EXPECT_EQ(q.doaOutput[0], 0.0);
  for (int i = 1; i < 4; ++i) EXPECT_EQ(q.doaOutput[i], 999.0) << i;
  for (const auto& slot : q.doaHistory)
    for (double d : slot) EXPECT_EQ(d, 0.0);
  EXPECT_EQ(q.noiseEnergySmoothing, 0.75);
  EXPECT_EQ(q.activityRatio, 4.0);
  EXPECT_EQ(s.noiseReferenceLevel, 1024.0);
  EXPECT_EQ(q.noiseEnergy, 2147483648.0);
  EXPECT_EQ(q.noiseEnergyFloor, 2147483648.0 / 64);
  // The working storage is built at construction.
  EXPECT_NE(p->state.storage.channelBuffer, nullptr);
  EXPECT_NE(p->state.storage.realFftSetup, nullptr);
  EXPECT_EQ(host.Unload(), 1);
}

TEST(Construction, ReferenceLevelFollowsTheScaleAnswer) {
  struct Case {
    int32_t answer;
    double level;
  };
  for (auto c :
       {Case{2, 67108860.0}, Case{0, 1024.0}, Case{1, 1024.0}, Case{3, 1024.0}, Case{-2, 1024.0}}) {
    InProcessHost host(HostValues{4096, 48000, c.answer});
    PlugIn* p = Load(host);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->state.settings.noiseReferenceLevel, c.level) << c.answer;
    EXPECT_EQ(p->state.processing.noiseEnergy, c.level * c.level * 2 * 1024) << c.answer;
    EXPECT_EQ(p->state.processing.noiseEnergyFloor, c.level * c.level * 2 * 1024 * 0.015625)
        << c.answer;
  }
}

// Lengths and rates that are 0 or negative give empty counts and the frame-size warning.
TEST(Construction, UnusableBufferLengthsAndRates) {
  struct Case {
    int32_t buffer, rate, storedBuffer, storedRate, frames, maxLag;
    uint8_t warning;
  };
  for (auto c : {Case{4096, 48000, 4096, 48000, 4, 2, 0}, Case{1000, 48000, 1000, 48000, 0, 2, 1},
                 Case{512, 48000, 512, 48000, 0, 2, 1}, Case{0, 48000, 0, 48000, 0, 2, 1},
                 Case{-4096, 0, 0, 0, 0, 0, 1}, Case{4096, -44100, 4096, 0, 4, 0, 0},
                 Case{INT32_MIN, INT32_MIN, 0, 0, 0, 0, 1}}) {
    InProcessHost host(HostValues{c.buffer, c.rate, 0});
    PlugIn* p = Load(host);
    ASSERT_NE(p, nullptr);
    const Settings& s = p->state.settings;
    EXPECT_EQ(s.hostBufferLength, c.storedBuffer) << c.buffer;
    EXPECT_EQ(s.sampleRate, c.storedRate) << c.rate;
    EXPECT_EQ(s.framesPerBuffer, c.frames) << c.buffer;
    EXPECT_EQ(s.frameSizeWarning, c.warning) << c.buffer;
    EXPECT_EQ(s.maxLag, c.maxLag) << c.rate;
    EXPECT_EQ(s.historyLength, 2 * c.maxLag * 3 + 1) << c.rate;
  }
}

// Without a callback every question to the host is answered 0: the effect is built for a
// buffer of length 0 at rate 0 and the unit reference level, and the operations that tell the
// host something run without one.
TEST(Construction, WithoutACallbackEveryAnswerIsZero) {
  QVEffect* effect = LoadEffect(nullptr, 0, 0);
  ASSERT_NE(effect, nullptr);
  const Settings& s = static_cast<PlugIn*>(effect)->state.settings;
  EXPECT_EQ(s.hostBufferLength, 0);
  EXPECT_EQ(s.sampleRate, 0);
  EXPECT_EQ(s.noiseReferenceLevel, 1024.0);
  effect->table->registerProperties(effect);
  const int32_t mics = 6;
  effect->table->setProperty(effect, PropertyNumMics, &mics, 0);
  EXPECT_EQ(s.numMics, 6);
  EXPECT_EQ(effect->table->changeInputPinCount(effect, 2, 0), 0);
  EXPECT_EQ(UnLoadEffect(effect), 1);
}

}  // namespace
