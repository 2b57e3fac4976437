// An EffectState with working storage owned by the test, sized from a few settings, so that
// each engine stage can be driven on its own.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "config/effect_state.h"
#include "config/geometry.h"
#include "dsp/fft.h"

struct TestShape {
  int32_t numMics = 2;
  double micDistance = 0.05;
  int32_t sampleRate = 48000;
  int32_t blockLength = 64;
  int32_t hostBufferLength = 256;
  int32_t numSources = 1;
  int32_t algorithm = AlgorithmCrossCorrelation;
  double smoothing = 0.95;
  // The peak-search scratch holds at least this many entries (else historyLength), for tests
  // that hand the searches windows of their own.
  int32_t searchCapacity = 0;
};

class TestEffect {
 public:
  explicit TestEffect(const TestShape& shape = TestShape{}) {
    Settings& s = e.settings;
    s.numMics = shape.numMics;
    s.micDistance = shape.micDistance;
    s.sampleRate = shape.sampleRate;
    s.blockLength = shape.blockLength;
    s.hostBufferLength = shape.hostBufferLength;
    s.numSources = shape.numSources;
    s.algorithm = shape.algorithm;
    s.smoothing = shape.smoothing;
    s.currentSource = 1;
    s.updateInterval = 1;
    s.cepstralFactor = 0.06;
    s.noiseReferenceLevel = 1024.0;
    s.framesPerBuffer = FramesPerBuffer(s.hostBufferLength, s.blockLength);
    RecomputeGeometry(s);
    e.processing.noiseEnergySmoothing = 0.75;
    e.processing.activityRatio = 4.0;
    e.processing.noiseEnergy = 2.0 * 1024.0 * 1024.0 * s.blockLength;
    e.processing.noiseEnergyFloor = e.processing.noiseEnergy / 64.0;
    for (int32_t j = 0; j < kDirectionSlots; ++j) {
      e.processing.doaOutput[j] = j < s.numSources ? 0.0 : kEmptySlotValue;
    }
    Allocate(shape.searchCapacity);
  }

  ~TestEffect() {
    dsp::RealFftDestroy(e.storage.realFftSetup);
    dsp::ComplexFftDestroy(e.storage.complexFftSetup);
  }

  TestEffect(const TestEffect&) = delete;
  TestEffect& operator=(const TestEffect&) = delete;

  // The current block of microphone m in its channel buffer.
  double* Block(int32_t m) { return e.storage.channelBuffer[m] + e.settings.historyLength; }

  EffectState e{};

 private:
  double* Doubles(size_t count) {
    doubles_.emplace_back(count, 0.0);
    return doubles_.back().data();
  }

  double** Arrays(int32_t arrays, size_t count) {
    pointers_.emplace_back();
    for (int32_t i = 0; i < arrays; ++i) pointers_.back().push_back(Doubles(count));
    return pointers_.back().data();
  }

  void Allocate(int32_t searchCapacity) {
    const Settings& s = e.settings;
    WorkingStorage& w = e.storage;
    const size_t n = static_cast<size_t>(s.blockLength);
    const size_t h = static_cast<size_t>(s.historyLength);
    const size_t mm = static_cast<size_t>(s.numMics) * static_cast<size_t>(s.numMics);
    w.channelSpectrum = Arrays(s.numMics, n);
    w.cepstrumAverage = Arrays(s.numMics, n);
    w.channelBuffer = Arrays(s.numMics, h + n);
    w.correlationMatrix = Arrays(s.lagCount, mm);
    w.smoothedMatrix = Arrays(s.lagCount, mm);
    w.coefficientMatrix = Arrays(s.lagCount, mm);
    w.logBesselState = Doubles(static_cast<size_t>(s.lagCount));
    w.logQuadraticState = Doubles(static_cast<size_t>(s.lagCount));
    w.pairScratch = Doubles(static_cast<size_t>(s.pairCount));
    w.pairBaselines = Doubles(static_cast<size_t>(s.pairCount));
    w.pairDelays = Arrays(s.pairCount, 4);
    w.blockScratch = Doubles(n);
    w.expWindow = Doubles(n);
    w.expWindowInverse = Doubles(n);
    for (size_t i = 0; i < n; ++i) {
      w.expWindow[i] = std::pow(0.9985, static_cast<double>(i));
      w.expWindowInverse[i] = 1.0 / w.expWindow[i];
    }
    complex_[0].assign(n, dsp::Complex{0.0, 0.0});
    complex_[1].assign(n, dsp::Complex{0.0, 0.0});
    w.complexScratchA = complex_[0].data();
    w.complexScratchB = complex_[1].data();
    w.cepstrumScratch = Doubles(n);
    const auto order =
        static_cast<int32_t>(std::log(static_cast<double>(n)) / std::log(2.0) + 0.0001);
    int32_t bytes = 0;
    dsp::RealFftCreate(&w.realFftSetup, order, 2, 0);
    dsp::RealFftWorkSize(w.realFftSetup, &bytes);
    work_[0].assign(static_cast<size_t>(bytes) + 1, 0);
    w.realFftWork = work_[0].data();
    dsp::ComplexFftCreate(&w.complexFftSetup, order, 2, 0);
    dsp::ComplexFftWorkSize(w.complexFftSetup, &bytes);
    work_[1].assign(static_cast<size_t>(bytes) + 1, 0);
    w.complexFftWork = work_[1].data();
    w.crossSpectrum = Doubles(n);
    w.autoSpectrumA = Doubles(n);
    w.autoSpectrumB = Doubles(n);
    for (int k = 0; k < 2; ++k) {
      w.noisePowerSpectra[k] = Doubles(n / 2 + 1);
      w.activePowerSpectra[k] = Doubles(n / 2 + 1);
    }
    const size_t capacity = std::max(h, static_cast<size_t>(searchCapacity));
    indices_.assign(capacity, 0);
    w.peakIndexScratch = indices_.data();
    w.peakValueScratch = Doubles(capacity);
    w.correlationWindow = Doubles(h);
  }

  std::vector<std::vector<double>> doubles_;
  std::vector<std::vector<double*>> pointers_;
  std::vector<dsp::Complex> complex_[2];
  std::vector<uint8_t> work_[2];
  std::vector<int32_t> indices_;
};
