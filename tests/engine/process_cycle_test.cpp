#include "engine/process_cycle.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/allocator.h"
#include "engine/activity_detector.h"
#include "engine/block_gather.h"
#include "engine/direction_postfilter.h"
#include "engine/method_dispatch.h"
#include "support/reference_dft.h"
#include "test_effect.h"

namespace {

using test_support::TestNoise;

using Channels = std::vector<std::vector<double>>;

// Drives Process with host-owned pin buffers in either layout.
class HostBuffers {
 public:
  HostBuffers(const EffectState& e, const Channels& mics) {
    const Settings& s = e.settings;
    const auto length = static_cast<size_t>(s.hostBufferLength);
    if (s.ioStructure != 0) {
      inputs_.emplace_back();
      for (const auto& m : mics)
        inputs_[0].insert(inputs_[0].end(), m.begin(), m.begin() + static_cast<long>(length));
      outputs_.emplace_back(inputs_[0].size(), -1.0);
    } else {
      for (const auto& m : mics) {
        inputs_.emplace_back(m.begin(), m.begin() + static_cast<long>(length));
        outputs_.emplace_back(length, -1.0);
      }
    }
    outputs_.emplace_back(static_cast<size_t>(s.framesPerBuffer) * 4, -1.0);  // DOA
    outputs_.emplace_back(1, -1.0);                                           // Source Direction
    for (auto& b : inputs_) inputPins_.push_back(QVPin{b.data()});
    for (auto& b : outputs_) outputPins_.push_back(QVPin{b.data()});
    for (auto& p : inputPins_) inputList_.push_back(&p);
    for (auto& p : outputPins_) outputList_.push_back(&p);
  }

  int32_t Run(EffectState& e) { return Process(e, inputList_.data(), outputList_.data()); }
  QVPin** Inputs() { return inputList_.data(); }
  void DropBuffer(size_t outputPin) { outputPins_[outputPin].samples = nullptr; }

  const std::vector<double>& Output(size_t pin) const { return outputs_[pin]; }
  const std::vector<double>& Frames() const { return outputs_[outputs_.size() - 2]; }
  double SourceDirection() const { return outputs_.back()[0]; }
  const std::vector<double>& Input(size_t pin) const { return inputs_[pin]; }

 private:
  std::vector<std::vector<double>> inputs_, outputs_;
  std::vector<QVPin> inputPins_, outputPins_;
  std::vector<QVPin*> inputList_, outputList_;
};

// A broadband source reaching microphone m delay * m samples after microphone 0, at 16-bit
// full scale, buffers long enough for `buffers` host buffers.
Channels DelayedSource(int32_t mics, int32_t delay, int32_t samples, uint32_t seed) {
  const int32_t lead = delay * (mics - 1) + 8;
  const auto source = TestNoise(samples + lead, seed);
  Channels out(static_cast<size_t>(mics), std::vector<double>(static_cast<size_t>(samples)));
  for (int32_t m = 0; m < mics; ++m) {
    for (int32_t t = 0; t < samples; ++t) {
      out[static_cast<size_t>(m)][static_cast<size_t>(t)] =
          30000.0 * source[static_cast<size_t>(t + lead - delay * m)];
    }
  }
  return out;
}

Channels Slice(const Channels& c, int32_t start, int32_t length) {
  Channels out;
  for (const auto& m : c) out.emplace_back(m.begin() + start, m.begin() + start + length);
  return out;
}

// Two microphones spaced so that one sample of delay is half the travel time across the span:
// a delay of 4 samples at 48 kHz is asin(0.5), 30 degrees.
TestShape ThirtyDegreePair(int32_t code) {
  TestShape shape;
  shape.numMics = 2;
  shape.micDistance = 343.7 * 8.0 / 48000.0;
  shape.sampleRate = 48000;
  shape.blockLength = 256;
  shape.hostBufferLength = 1024;
  shape.algorithm = code;
  return shape;
}

TEST(ActivityDetector, AdaptationAndActivityThresholds) {
  struct Case {
    double noise, floor, energy, noiseAfter;
    bool active;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {100, 1, 250, 137.5, false},  // exactly 2.5 times still adapts
      {100, 1, 251, 100, false},    // between 2.5 and 4: neither
      {100, 1, 399, 100, false},
      {100, 1, 400, 100, true},    // 4 times: active
      {100, 1, 0, 75, false},      // silence pulls the estimate down by 0.75
      {100, 90, 0, 90, false},     // ... but not below the floor
      {50, 100, 399, 100, false},  // the floor is raised before the test
      {50, 100, 400, 100, true},
      {100, 1, nan, 100, false},  // not a number: neither adapts nor is active
  };
  for (const Case& c : cases) {
    ProcessingState p{};
    p.noiseEnergySmoothing = 0.75;
    p.activityRatio = 4.0;
    p.noiseEnergy = c.noise;
    p.noiseEnergyFloor = c.floor;
    EXPECT_EQ(ClassifyBlock(p, c.energy), c.active) << c.noise << " " << c.energy;
    EXPECT_EQ(p.noiseEnergy, c.noiseAfter) << c.noise << " " << c.energy;
  }
}

TEST(BlockGather, EnergyIsTheSumOfSquaresOfMicrophoneZeroInBothLayouts) {
  // Block 1 of three microphones: microphone 0 ramps, the others are loud; block 0 is silent.
  for (uint8_t serial : {0, 1}) {
    TestShape shape;
    shape.numMics = 3;
    shape.blockLength = 16;
    shape.hostBufferLength = 32;
    TestEffect t(shape);
    t.e.settings.ioStructure = serial;
    Channels mics(3, std::vector<double>(32, 0.0));
    double expected = 0.0;
    for (int32_t i = 0; i < 16; ++i) {
      mics[0][16 + static_cast<size_t>(i)] = i - 7.5;
      mics[1][16 + static_cast<size_t>(i)] = 1000.0;
      mics[2][16 + static_cast<size_t>(i)] = 1000.0;
      expected += (i - 7.5) * (i - 7.5);
    }
    HostBuffers host(t.e, mics);
    const GatheredBlock block = GatherBlock(t.e, host.Inputs(), 1);
    EXPECT_TRUE(block.finite);
    EXPECT_EQ(block.energy, expected) << "serial " << int{serial};
    EXPECT_EQ(t.Block(0)[0], -7.5);
    EXPECT_EQ(t.Block(2)[15], 1000.0);
  }
}

TEST(BlockGather, EnergyAddsTheSquaresInSampleOrder) {
  // 2^54 first, then fifteen ones: in sample order each 1 is lost to rounding (the spacing of
  // doubles at 2^54 is 4), so the sum stays 2^54; sums over interleaved lanes would keep some.
  TestShape shape;
  shape.blockLength = 16;
  shape.hostBufferLength = 16;
  TestEffect t(shape);
  Channels mics(2, std::vector<double>(16, 1.0));
  mics[0][0] = std::ldexp(1.0, 27);
  HostBuffers host(t.e, mics);
  EXPECT_EQ(GatherBlock(t.e, host.Inputs(), 0).energy, std::ldexp(1.0, 54));
}

TEST(DirectionPostFilter, OutlierSequenceAfterReset) {
  struct Case {
    double theta;
    std::vector<double> outputs;
  };
  const double s = 0.95;
  const Case cases[] = {
      // Rejected twice (history 0 0 t, then 0 t t), then s t, then geometric approach.
      {20.0, {0.0, 0.0, s * 20.0, s * 20.0 + (1 - s) * s * 20.0}},
      {-12.0, {0.0, 0.0, s * -12.0, s * -12.0 + (1 - s) * s * -12.0}},
      // Within 5 degrees of 0 (5 itself included) it passes at once.
      {3.0, {s * 3.0, s * 3.0 + (1 - s) * s * 3.0}},
      {5.0, {s * 5.0, s * 5.0 + (1 - s) * s * 5.0}},
  };
  for (const Case& c : cases) {
    TestEffect t;
    Reset(t.e);
    for (double expected : c.outputs) {
      t.e.processing.doaOutput[0] = c.theta;
      PostFilterDirections(t.e.processing, 1, s);
      EXPECT_DOUBLE_EQ(t.e.processing.doaOutput[0], expected) << c.theta;
      EXPECT_EQ(t.e.processing.doaPrevious[0], t.e.processing.doaOutput[0]);
      EXPECT_EQ(t.e.processing.doaOutput[1], 999.0);
    }
    EXPECT_EQ(t.e.processing.doaHistory[0][2], c.theta);
  }
}

TEST(DirectionPostFilter, SortsPerSlotAndFillsEmptySlots) {
  ProcessingState p{};
  // Raw directions that swap order between blocks still feed each slot the same value.
  const double blocks[][2] = {{30.0, -10.0}, {-10.0, 30.0}, {30.0, -10.0}};
  for (const auto& raw : blocks) {
    p.doaOutput[0] = raw[0];
    p.doaOutput[1] = raw[1];
    p.doaOutput[2] = 123.0;
    PostFilterDirections(p, 2, 1.0);
  }
  EXPECT_EQ(p.doaOutput[0], -10.0);
  EXPECT_EQ(p.doaOutput[1], 30.0);
  EXPECT_EQ(p.doaOutput[2], 999.0);
  EXPECT_EQ(p.doaOutput[3], 999.0);
  // With four sources no slot is empty.
  ProcessingState q{};
  for (int j = 0; j < 4; ++j) q.doaOutput[j] = 4.0 - j;
  PostFilterDirections(q, 4, 1.0);
  EXPECT_EQ(q.doaOutput[0], 1.0);
  EXPECT_EQ(q.doaOutput[3], 4.0);
}

TEST(MethodDispatch, BranchesFollowTheBitsOfTheCode) {
  struct Case {
    int32_t code;
    bool cross, delays, matrix;
  };
  const Case cases[] = {
      {1, true, false, false},   {2, true, false, false},         {4, true, false, false},
      {64, true, false, false},  {16, false, true, false},        {8, false, false, true},
      {32, false, false, true},  {0, false, false, false},        {128, false, false, false},
      {257, true, false, false}, {24, false, false, true},        {66, true, false, false},
      {-1, true, false, true},   {256 + 16, false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SelectsCrossCorrelation(c.code), c.cross) << c.code;
    EXPECT_EQ(SelectsTimeDelays(c.code), c.delays) << c.code;
    EXPECT_EQ(SelectsMatrixScores(c.code), c.matrix) << c.code;
  }
}

TEST(Process, PassesThroughAndWritesOneFramePerBlockInBothLayouts) {
  for (uint8_t serial : {0, 1}) {
    TestShape shape = ThirtyDegreePair(AlgorithmPhaseTransform);
    shape.numMics = 3;
    TestEffect t(shape);
    t.e.settings.ioStructure = serial;
    Reset(t.e);
    const auto mics = DelayedSource(3, 2, 1024, 31);
    HostBuffers host(t.e, mics);
    EXPECT_EQ(host.Run(t.e), 1);
    if (serial != 0) {
      EXPECT_EQ(host.Output(0), host.Input(0));
    } else {
      for (size_t m = 0; m < 3; ++m) EXPECT_EQ(host.Output(m), host.Input(m));
    }
    // Four blocks, four frames; one source, so slots 1 to 3 hold 999.
    ASSERT_EQ(host.Frames().size(), 16u);
    for (size_t g = 0; g < 4; ++g) {
      EXPECT_NE(host.Frames()[4 * g], -1.0);
      for (size_t j = 1; j < 4; ++j) EXPECT_EQ(host.Frames()[4 * g + j], 999.0);
    }
    EXPECT_EQ(host.SourceDirection(), host.Frames()[12]);
    EXPECT_EQ(host.SourceDirection(), t.e.processing.doaOutput[0]);
  }
}

TEST(Process, SerialAndParallelGiveIdenticalFrames) {
  const auto mics = DelayedSource(4, 3, 8192, 32);
  for (int32_t code : {1, 2, 4, 64}) {
    std::vector<double> frames[2];
    for (uint8_t serial : {0, 1}) {
      TestShape shape = ThirtyDegreePair(code);
      shape.numMics = 4;
      shape.numSources = 2;
      TestEffect t(shape);
      t.e.settings.ioStructure = serial;
      t.e.settings.cepstralPrefilter = code == 2 ? 1 : 0;
      Reset(t.e);
      for (int32_t start = 0; start < 8192; start += 1024) {
        HostBuffers host(t.e, Slice(mics, start, 1024));
        host.Run(t.e);
        frames[serial].insert(frames[serial].end(), host.Frames().begin(), host.Frames().end());
      }
    }
    EXPECT_EQ(frames[0], frames[1]) << code;
  }
}

TEST(Process, OutputPinsWithoutBufferAreSkipped) {
  TestShape shape = ThirtyDegreePair(AlgorithmCrossCorrelation);
  TestEffect t(shape);
  Reset(t.e);
  HostBuffers host(t.e, DelayedSource(2, 1, 1024, 33));
  host.DropBuffer(0);  // first microphone copy
  host.DropBuffer(2);  // DOA pin
  EXPECT_EQ(host.Run(t.e), 1);
  EXPECT_EQ(host.Output(1), host.Input(1));
  EXPECT_EQ(host.Output(0), std::vector<double>(1024, -1.0));
  EXPECT_EQ(host.SourceDirection(), t.e.processing.doaOutput[0]);
}

TEST(Process, WarningOrIncompleteStorageTouchesNothing) {
  for (int which = 0; which < 2; ++which) {
    TestEffect t(ThirtyDegreePair(AlgorithmCrossCorrelation));
    Reset(t.e);
    if (which == 0) t.e.settings.frameSizeWarning = 1;
    if (which == 1) t.e.storageIncomplete = true;
    HostBuffers host(t.e, DelayedSource(2, 1, 1024, 34));
    EXPECT_EQ(host.Run(t.e), 1);
    EXPECT_EQ(host.Output(0), std::vector<double>(1024, -1.0));
    EXPECT_EQ(host.Frames(), std::vector<double>(16, -1.0));
    EXPECT_EQ(host.SourceDirection(), -1.0);
  }
}

TEST(Process, NoPinListsTouchNothing) {
  TestEffect t(ThirtyDegreePair(AlgorithmCrossCorrelation));
  Reset(t.e);
  t.e.processing.doaOutput[0] = 7.0;
  const double noise = t.e.processing.noiseEnergy;
  EXPECT_EQ(Process(t.e, nullptr, nullptr), 1);
  EXPECT_EQ(t.e.processing.doaOutput[0], 7.0);
  EXPECT_EQ(t.e.processing.noiseEnergy, noise);
}

TEST(Process, CleanSourceKeepsItsDirectionWithAndWithoutThePrefilter) {
  // Four samples of delay across a span where one sample is half the travel time: +30 degrees,
  // microphone 0 first. An integer delay refines to within a few hundredths of a sample, and a
  // twentieth of a sample is about 2 degrees here (33 degrees per sample at 30 degrees).
  // The running cepstrum shrinks the filtered blocks by many orders of magnitude while it
  // builds up; the coherence averages, which keep 0.95 of their old value, take a few hundred
  // blocks to follow, and until then the coherence window stays below the silence bound.
  const int32_t longest = 256 * 1024;
  const auto mics = DelayedSource(2, 4, longest, 35);
  for (int32_t code : {1, 2, 4, 64}) {
    for (uint8_t prefilter : {0, 1}) {
      TestEffect t(ThirtyDegreePair(code));
      t.e.settings.cepstralPrefilter = prefilter;
      Reset(t.e);
      const int32_t samples = (code == AlgorithmCoherence && prefilter != 0) ? longest : 16 * 1024;
      double last = 0.0;
      for (int32_t start = 0; start < samples; start += 1024) {
        HostBuffers host(t.e, Slice(mics, start, 1024));
        host.Run(t.e);
        last = host.SourceDirection();
      }
      EXPECT_NEAR(last, 30.0, 2.0) << "code " << code << " prefilter " << int{prefilter};
    }
  }
}

TEST(Process, OnlyAnEnabledPrefilterTouchesTheOuterCepstra) {
  for (uint8_t prefilter : {0, 1}) {
    TestShape shape = ThirtyDegreePair(AlgorithmCrossCorrelation);
    shape.numMics = 3;
    TestEffect t(shape);
    t.e.settings.cepstralPrefilter = prefilter;
    Reset(t.e);
    HostBuffers host(t.e, DelayedSource(3, 1, 1024, 44));
    host.Run(t.e);
    const double* const* averages = t.e.storage.cepstrumAverage;
    EXPECT_EQ(averages[0][0] != 0.0, prefilter != 0);
    EXPECT_EQ(averages[1][0] != 0.0, prefilter != 0);
    for (int32_t i = 0; i < 256; ++i) EXPECT_EQ(averages[2][i], 0.0);
    // The middle microphone is neither read nor filtered: its block is not even gathered, and
    // keeps the zeros of the reset.
    for (int32_t i = 0; i < 256; ++i) EXPECT_EQ(t.Block(1)[i], 0.0);
  }
}

TEST(Process, ShortBlocksOnAWideArraySeeTheSourceLag) {
  // Eight microphones 0.2 m apart at 48 kHz: 196 samples of lag each way, a window of 393
  // entries around a 64-sample block. The block's lags -32 .. 31 sit at entries 164 .. 227, all
  // beyond the first 64 entries, so the whole window has to be searched.
  TestShape shape;
  shape.numMics = 8;
  shape.micDistance = 0.2;
  shape.blockLength = 64;
  shape.hostBufferLength = 256;
  shape.algorithm = AlgorithmPhaseTransform;
  TestEffect t(shape);
  ASSERT_GT(t.e.settings.historyLength, 3 * t.e.settings.blockLength);
  Reset(t.e);
  const auto mics = DelayedSource(8, 2, 256 * 16, 43);  // 14 samples across the span
  for (int32_t start = 0; start < 256 * 16; start += 256) {
    HostBuffers host(t.e, Slice(mics, start, 256));
    host.Run(t.e);
  }
  const double expected = 57.29577951308232 * std::asin(343.7 * 14.0 / (7 * 0.2 * 48000));
  EXPECT_NEAR(t.e.processing.doaOutput[0], expected, 0.5);
}

TEST(Process, UnknownCodeSelectsNoBranchAndKeepsTheFrame) {
  TestEffect t(ThirtyDegreePair(128));
  Reset(t.e);
  t.e.processing.doaOutput[0] = 2.0;
  t.e.processing.doaPrevious[0] = 2.0;
  HostBuffers host(t.e, DelayedSource(2, 4, 1024, 36));
  host.Run(t.e);
  // Every block is active, no method writes, and the post-filter settles the old value: the
  // history 0 0 2 spreads 2 degrees, so 2 passes and stays 2.
  EXPECT_DOUBLE_EQ(host.SourceDirection(), 2.0);
  for (int32_t i = 0; i < t.e.settings.blockLength; ++i)
    EXPECT_EQ(t.e.storage.crossSpectrum[i], 0.0);
}

TEST(Process, CodesSharingTheLowBitsRunTheCrossCorrelationUnweighted) {
  const auto mics = DelayedSource(2, 3, 2048, 37);
  std::vector<double> reference;
  for (int32_t code : {1, 257, 66}) {
    TestEffect t(ThirtyDegreePair(code));
    Reset(t.e);
    std::vector<double> frames;
    for (int32_t start = 0; start < 2048; start += 1024) {
      HostBuffers host(t.e, Slice(mics, start, 1024));
      host.Run(t.e);
      frames.insert(frames.end(), host.Frames().begin(), host.Frames().end());
    }
    if (code == 1) reference = frames;
    EXPECT_EQ(frames, reference) << code;
  }
}

// One non-finite sample in a channel the method reads makes its block inactive: nothing
// learns from it and the frame is held.
TEST(Process, NonFiniteSamplesMakeTheBlockInactive) {
  struct Case {
    int32_t code;
    int32_t mic;
    double value;
    bool held;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {1, 0, nan, true},  {1, 0, inf, true},  {1, 2, -inf, true}, {4, 2, nan, true},
      {64, 2, nan, true}, {2, 0, -inf, true}, {1, 1, nan, false},  // the middle microphone is not
                                                                   // read by the outer-pair methods
  };
  const auto mics = DelayedSource(3, 2, 2048, 38);
  for (const Case& c : cases) {
    TestShape shape = ThirtyDegreePair(c.code);
    shape.numMics = 3;
    TestEffect t(shape);
    Reset(t.e);
    HostBuffers first(t.e, Slice(mics, 0, 1024));
    first.Run(t.e);
    const std::vector<double> cross(t.e.storage.crossSpectrum, t.e.storage.crossSpectrum + 256);
    const std::vector<double> noise(t.e.storage.noisePowerSpectra[1],
                                    t.e.storage.noisePowerSpectra[1] + 129);
    const double noiseEnergy = t.e.processing.noiseEnergy;
    const double held = first.SourceDirection();
    auto bad = Slice(mics, 1024, 1024);
    for (int32_t g = 0; g < 4; ++g)
      bad[static_cast<size_t>(c.mic)][static_cast<size_t>(g * 256 + 17)] = c.value;
    HostBuffers second(t.e, bad);
    second.Run(t.e);
    const std::vector<double> crossAfter(t.e.storage.crossSpectrum,
                                         t.e.storage.crossSpectrum + 256);
    if (c.held) {
      EXPECT_EQ(crossAfter, cross) << c.code << " " << c.mic;
      EXPECT_EQ(t.e.processing.noiseEnergy, noiseEnergy);
      EXPECT_EQ(second.SourceDirection(), held);
      EXPECT_EQ(std::vector<double>(t.e.storage.noisePowerSpectra[1],
                                    t.e.storage.noisePowerSpectra[1] + 129),
                noise);
    } else {
      EXPECT_NE(crossAfter, cross) << c.code << " " << c.mic;
    }
    for (double v : second.Frames()) EXPECT_TRUE(std::isfinite(v)) << c.code << " " << c.mic;
  }
}

TEST(Process, EckartLearnsNoiseOnlyOnInactiveBlocksOfCode64) {
  for (int32_t code : {64, 66, 1}) {
    TestEffect t(ThirtyDegreePair(code));
    Reset(t.e);
    // Quiet blocks (below four times the starting noise energy) are inactive.
    Channels quiet(2, std::vector<double>(1024));
    const auto n0 = TestNoise(1024, 39), n1 = TestNoise(1024, 40);
    for (size_t i = 0; i < 1024; ++i) {
      quiet[0][i] = 500.0 * n0[i];
      quiet[1][i] = 500.0 * n1[i];
    }
    HostBuffers host(t.e, quiet);
    host.Run(t.e);
    const bool learned =
        t.e.storage.noisePowerSpectra[0][10] != 0.0 && t.e.storage.noisePowerSpectra[1][10] != 0.0;
    EXPECT_EQ(learned, code == 64) << code;
    EXPECT_EQ(host.SourceDirection(), 0.0);
    EXPECT_EQ(t.e.storage.crossSpectrum[5], 0.0);
  }
}

TEST(Process, SilenceDecaysTheNoiseEstimateToItsFloorAndRepeatsTheFrame) {
  TestEffect t(ThirtyDegreePair(AlgorithmCrossCorrelation));
  Reset(t.e);
  t.e.processing.doaOutput[0] = 7.0;
  const double start = t.e.processing.noiseEnergy;
  const double floor = t.e.processing.noiseEnergyFloor;
  HostBuffers host(t.e, Channels(2, std::vector<double>(1024, 0.0)));
  host.Run(t.e);
  EXPECT_EQ(t.e.processing.noiseEnergy, start * 0.75 * 0.75 * 0.75 * 0.75);
  for (int i = 0; i < 5; ++i) host.Run(t.e);
  EXPECT_EQ(t.e.processing.noiseEnergy, floor);
  for (size_t g = 0; g < 4; ++g) EXPECT_EQ(host.Frames()[4 * g], 7.0);
}

int allocationCount = 0;
void* CountingAllocate(size_t bytes) {
  ++allocationCount;
  return std::malloc(bytes);
}
void CountingRelease(void* block) { std::free(block); }

TEST(Process, NeverAllocates) {
  // Every code, the pre-filter on and off, and block lengths whose transforms use work memory.
  struct Case {
    int32_t block, buffer;
  };
  for (const Case c : {Case{256, 1024}, Case{4096, 8192}}) {
    for (int32_t code : {1, 2, 4, 8, 16, 32, 64, 128}) {
      for (uint8_t prefilter : {0, 1}) {
        TestShape shape = ThirtyDegreePair(code);
        shape.numMics = 3;
        shape.blockLength = c.block;
        shape.hostBufferLength = c.buffer;
        TestEffect t(shape);
        t.e.settings.cepstralPrefilter = prefilter;
        auto quiet = DelayedSource(3, 2, c.buffer, 41);
        for (auto& m : quiet)
          for (double& v : m) v *= 0.01;
        HostBuffers loud(t.e, DelayedSource(3, 2, c.buffer, 42));
        HostBuffers soft(t.e, quiet);
        allocationCount = 0;
        dsp::SetAllocatorHooks(CountingAllocate, CountingRelease);
        Reset(t.e);
        soft.Run(t.e);
        loud.Run(t.e);
        soft.Run(t.e);
        Reset(t.e);
        dsp::SetAllocatorHooks(nullptr, nullptr);
        EXPECT_EQ(allocationCount, 0) << "code " << code << " block " << c.block;
      }
    }
  }
}

TEST(Reset, ClearsTheProcessingState) {
  TestShape shape = ThirtyDegreePair(AlgorithmEckart);
  shape.numMics = 3;
  shape.numSources = 2;
  TestEffect t(shape);
  WorkingStorage& w = t.e.storage;
  const Settings& s = t.e.settings;
  auto fill = [](double* x, int32_t n) {
    for (int32_t i = 0; i < n; ++i) x[i] = 3.0;
  };
  for (int32_t m = 0; m < 3; ++m) {
    fill(w.channelBuffer[m], s.historyLength + s.blockLength);
    fill(w.cepstrumAverage[m], s.blockLength);
  }
  fill(w.crossSpectrum, s.blockLength);
  fill(w.autoSpectrumA, s.blockLength);
  fill(w.autoSpectrumB, s.blockLength);
  for (int k = 0; k < 2; ++k) {
    fill(w.noisePowerSpectra[k], s.blockLength / 2 + 1);
    fill(w.activePowerSpectra[k], s.blockLength / 2 + 1);
  }
  fill(w.logBesselState, s.lagCount);
  fill(w.logQuadraticState, s.lagCount);
  for (int32_t k = 0; k < s.lagCount; ++k) fill(w.smoothedMatrix[k], 9);
  ProcessingState& p = t.e.processing;
  fill(p.doaOutput, 4);
  fill(p.doaPrevious, 4);
  fill(&p.doaHistory[0][0], 12);
  p.updateCounter = 5;
  p.noiseEnergy = 1.0;
  p.noiseEnergyFloor = 1.0;
  Reset(t.e);
  auto zero = [](const double* x, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
      if (x[i] != 0.0) return false;
    }
    return true;
  };
  for (int32_t m = 0; m < 3; ++m) {
    EXPECT_TRUE(zero(w.channelBuffer[m], s.historyLength + s.blockLength));
    EXPECT_TRUE(zero(w.cepstrumAverage[m], s.blockLength));
  }
  EXPECT_TRUE(zero(w.crossSpectrum, s.blockLength));
  EXPECT_TRUE(zero(w.autoSpectrumA, s.blockLength));
  EXPECT_TRUE(zero(w.autoSpectrumB, s.blockLength));
  for (int k = 0; k < 2; ++k) {
    EXPECT_TRUE(zero(w.noisePowerSpectra[k], s.blockLength / 2 + 1));
    EXPECT_TRUE(zero(w.activePowerSpectra[k], s.blockLength / 2 + 1));
  }
  EXPECT_TRUE(zero(w.logBesselState, s.lagCount));
  EXPECT_TRUE(zero(w.logQuadraticState, s.lagCount));
  for (int32_t k = 0; k < s.lagCount; ++k) EXPECT_TRUE(zero(w.smoothedMatrix[k], 9));
  EXPECT_TRUE(zero(&p.doaHistory[0][0], 12));
  EXPECT_EQ(p.updateCounter, 0);
  const double frame[4] = {0.0, 0.0, 999.0, 999.0};
  for (int j = 0; j < 4; ++j) {
    EXPECT_EQ(p.doaOutput[j], frame[j]);
    EXPECT_EQ(p.doaPrevious[j], frame[j]);
  }
  EXPECT_EQ(p.noiseEnergy, 2.0 * 1024.0 * 1024.0 * 256.0);
  EXPECT_EQ(p.noiseEnergyFloor, p.noiseEnergy / 64.0);
}

}  // namespace
