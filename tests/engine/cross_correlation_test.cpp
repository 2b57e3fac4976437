/*
 * Checks the estimate made from the two outer microphones' blocks, both step by step and end to
 * end, against spectra and correlations computed independently in long double. The step helpers
 * run on the arrays of one TestEffect and must follow the order transform, average, weight, lag
 * window, because each step picks up what the one before left in blockScratch. Averages persist in
 * that object between blocks, so tests that need a fresh start build a new one. The later tests
 * call EstimateByCrossCorrelation for the whole chain and look at the lag window and the resulting
 * direction.
 */
#include "engine/cross_correlation.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "support/reference_dft.h"
#include "test_effect.h"

namespace {

using test_support::LongComplex;
using test_support::PackedBin;
using test_support::ReferenceDft;
using test_support::TestNoise;

constexpr int32_t kBlock = 64;

// Two microphones 5 cm apart at 48 kHz: maxLag 7, so the lag window has 15 entries.
TestShape Pair(int32_t code, double smoothing = 0.95) {
  // The microphones are numbered from 0, so with two of them the outer pair is 0 and 1. Tests that
  // change numMics must fill the last microphone instead of number 1.
  TestShape shape;
  shape.numMics = 2;
  shape.blockLength = kBlock;
  shape.algorithm = code;
  shape.smoothing = smoothing;
  return shape;
}

// Writes exactly kBlock values, so x must hold at least that many and the object must have been
// built with that block length.
void SetBlock(TestEffect& t, int32_t mic, const std::vector<double>& x) {
  for (int32_t i = 0; i < kBlock; ++i) t.Block(mic)[i] = x[static_cast<size_t>(i)];
}

// x delayed circularly by d samples: y[n] = x[n - d].
std::vector<double> Delayed(const std::vector<double>& x, int32_t d) {
  std::vector<double> y(x.size());
  const auto n = static_cast<int32_t>(x.size());
  // In C++ the remainder of a negative number is negative or zero, so n is added and the remainder
  // taken again. With n = 64, d = 5 and i = 2, -3 becomes 61 and y[2] = x[61]. Negative d, an
  // advance, works the same way.
  for (int32_t i = 0; i < n; ++i)
    y[static_cast<size_t>(i)] = x[static_cast<size_t>(((i - d) % n + n) % n)];
  return y;
}

// The strict comparison returns the lowest index among equal maxima.
int32_t ArgMax(const double* x, int32_t n) {
  int32_t best = 0;
  for (int32_t i = 1; i < n; ++i) {
    if (x[i] > x[best]) best = i;
  }
  return best;
}

// The method's steps one at a time, on the test object's arrays as the method hands them over.
// The outer pair's blocks -> their spectra in channelSpectrum, the cross-spectrum in
// blockScratch.
void BlocksToCrossSpectrum(TestEffect& t) {
  const Settings& s = t.e.settings;
  WorkingStorage& w = t.e.storage;
  // Spectra are stored by microphone number, not by position in the pair, so the lookup below goes
  // through outerPair again.
  for (int32_t mic : s.outerPair)
    dsp::RealFftForward(t.Block(mic), w.channelSpectrum[mic], w.realFftSetup, w.realFftWork);
  // The second spectrum is the conjugated one. Swapping the two arguments would mirror the lag
  // window and flip the sign of the direction.
  CrossSpectrum(w.channelSpectrum[s.outerPair[0]], w.channelSpectrum[s.outerPair[1]],
                w.blockScratch, s.blockLength);
}

// The leading :: is needed because this wrapper hides the global function of the same name. The
// running average is kept in crossSpectrum, and the steps that follow expect to find it in
// blockScratch too.
void AverageCrossSpectrum(TestEffect& t) {
  ::AverageCrossSpectrum(t.e.storage.blockScratch, t.e.storage.crossSpectrum,
                         t.e.settings.blockLength, t.e.settings.smoothing);
}

void CrossSpectrumToLagWindow(TestEffect& t) {
  WorkingStorage& w = t.e.storage;
  ::CrossSpectrumToLagWindow(w.blockScratch, t.e.settings.blockLength, t.e.settings.maxTotalLag,
                             w.correlationWindow, w.realFftSetup, w.realFftWork);
}

// Gives the scale for a relative tolerance; an empty vector yields 0.
double MaxAbs(const std::vector<LongComplex>& x) {
  long double m = 0;
  for (const auto& v : x) m = std::max(m, std::abs(v));
  return static_cast<double>(m);
}

TEST(CrossCorrelation, BlockCrossSpectrumIsXaTimesConjugateXb) {
  TestEffect t(Pair(AlgorithmCrossCorrelation));
  const auto a = TestNoise(kBlock, 1);
  const auto b = TestNoise(kBlock, 2);
  SetBlock(t, 0, a);
  SetBlock(t, 1, b);
  BlocksToCrossSpectrum(t);
  const auto xa = ReferenceDft(a.data(), kBlock);
  const auto xb = ReferenceDft(b.data(), kBlock);
  // Each bin sums 64 products of values below 1, so it stays below 64^2; the transform rounds
  // to a few ulps of that.
  const double tolerance = 1e-11 * kBlock * kBlock;
  // The input is real, so bins above N/2 are conjugates of those below and need no check.
  for (int32_t k = 0; k <= kBlock / 2; ++k) {
    const LongComplex expected = xa[static_cast<size_t>(k)] * std::conj(xb[static_cast<size_t>(k)]);
    const LongComplex got = PackedBin(t.e.storage.blockScratch, kBlock, k);
    EXPECT_NEAR(static_cast<double>(got.real()), static_cast<double>(expected.real()), tolerance)
        << k;
    EXPECT_NEAR(static_cast<double>(got.imag()), static_cast<double>(expected.imag()), tolerance)
        << k;
  }
}

// The weighted spectrum of one block, from an independent transform, for each code.
TEST(CrossCorrelation, WeightingsFollowTheirDefinitions) {
  // With one block and averages that start at zero, the cross-spectrum carries the factor s = 0.8
  // and each power average the factor 1 - s = 0.2. The expected values below spell out both
  // factors.
  const double s = 0.8;
  const auto a = TestNoise(kBlock, 3);
  const auto b = TestNoise(kBlock, 4);
  const auto noiseA = TestNoise(kBlock, 5);
  const auto noiseB = TestNoise(kBlock, 6);
  const auto xa = ReferenceDft(a.data(), kBlock);
  const auto xb = ReferenceDft(b.data(), kBlock);
  const auto na = ReferenceDft(noiseA.data(), kBlock);
  const auto nb = ReferenceDft(noiseB.data(), kBlock);
  for (int32_t code : {1, 2, 4, 64}) {
    TestEffect t(Pair(code, s));
    if (code == AlgorithmEckart) {
      // Noise is learned from the same block buffers the signal uses, so this has to happen before
      // the signal is written over it.
      SetBlock(t, 0, noiseA);
      SetBlock(t, 1, noiseB);
      LearnEckartNoise(t.e);
    }
    SetBlock(t, 0, a);
    SetBlock(t, 1, b);
    BlocksToCrossSpectrum(t);
    AverageCrossSpectrum(t);
    WeightCrossSpectrum(t.e, code);
    std::vector<LongComplex> expected(kBlock / 2 + 1);
    for (size_t k = 0; k < expected.size(); ++k) {
      const LongComplex g = static_cast<long double>(s) * xa[k] * std::conj(xb[k]);
      const long double pa = std::norm(xa[k]);
      const long double pb = std::norm(xb[k]);
      const long double w = 1.0L - static_cast<long double>(s);
      switch (code) {
        // For a single block the powers cancel the magnitude of g, leaving s / (1 - s) = 0.8 / 0.2
        // = 4 in every bin with only the phase varying.
        case 2: expected[k] = g / std::sqrt(w * pa * w * pb); break;
        // The two purely real bins are expected to be exactly 1 whatever their sign, so g / |g|,
        // which could be -1 there, does not apply to them.
        case 4:
          expected[k] = (k == 0 || k == kBlock / 2) ? LongComplex(1.0L) : g / std::abs(g);
          break;
        // Only the first microphone's signal power enters the numerator, while the noise powers of
        // both enter the denominator. The smoothing factors combine to 0.8 * 0.2 / (0.2 * 0.2) =
        // 4.
        case 64: expected[k] = g * (w * pa) / (w * std::norm(na[k]) * w * std::norm(nb[k])); break;
        default: expected[k] = g;
      }
    }
    // The codes give spectra of very different size, so the tolerance follows the largest expected
    // bin.
    const double tolerance = 1e-12 * MaxAbs(expected);
    for (int32_t k = 0; k <= kBlock / 2; ++k) {
      const LongComplex got = PackedBin(t.e.storage.blockScratch, kBlock, k);
      EXPECT_NEAR(static_cast<double>(got.real()),
                  static_cast<double>(expected[static_cast<size_t>(k)].real()), tolerance)
          << code << " bin " << k;
      EXPECT_NEAR(static_cast<double>(got.imag()),
                  static_cast<double>(expected[static_cast<size_t>(k)].imag()), tolerance)
          << code << " bin " << k;
    }
  }
}

// Two blocks are needed to tell the weights apart. With s = 0.7 the cross-spectrum becomes 0.7 new
// + 0.21 old, but a power average becomes 0.3 new + 0.21 old. The old share is the same in both,
// so the factor on the new block is what exposes a swapped weight.
TEST(CrossCorrelation, AveragesWeighNewAndOldOppositely) {
  const long double s = 0.7L;
  const auto a1 = TestNoise(kBlock, 7), b1 = TestNoise(kBlock, 8);
  const auto a2 = TestNoise(kBlock, 9), b2 = TestNoise(kBlock, 10);
  const auto xa1 = ReferenceDft(a1.data(), kBlock), xb1 = ReferenceDft(b1.data(), kBlock);
  const auto xa2 = ReferenceDft(a2.data(), kBlock), xb2 = ReferenceDft(b2.data(), kBlock);
  for (int32_t code : {2, 64}) {
    TestEffect t(Pair(code, 0.7));
    for (const auto* block : {&a1, &a2}) {
      SetBlock(t, 0, *block);
      SetBlock(t, 1, block == &a1 ? b1 : b2);
      BlocksToCrossSpectrum(t);
      AverageCrossSpectrum(t);
      // The weighting step also updates the power averages from channelSpectrum, so it must run
      // once per block, after that block's transform.
      WeightCrossSpectrum(t.e, code);
    }
    const double tolerance = 1e-11 * kBlock * kBlock;
    for (int32_t k = 0; k <= kBlock / 2; ++k) {
      const auto i = static_cast<size_t>(k);
      // Cross-spectrum: the new block weighted by s.
      const LongComplex cross =
          s * xa2[i] * std::conj(xb2[i]) + (1 - s) * s * xa1[i] * std::conj(xb1[i]);
      const LongComplex got = PackedBin(t.e.storage.crossSpectrum, kBlock, k);
      EXPECT_NEAR(static_cast<double>(got.real()), static_cast<double>(cross.real()), tolerance)
          << k;
      EXPECT_NEAR(static_cast<double>(got.imag()), static_cast<double>(cross.imag()), tolerance)
          << k;
      // Power averages: the new block weighted by 1 - s.
      const long double powerA = (1 - s) * std::norm(xa2[i]) + s * (1 - s) * std::norm(xa1[i]);
      // Power averages hold one value per bin and are indexed by k directly, unlike the packed
      // cross-spectrum. Code 64 is expected to update its active power even though no noise was
      // learned here.
      const double* stored =
          code == 2 ? t.e.storage.autoSpectrumA : t.e.storage.activePowerSpectra[0];
      EXPECT_NEAR(stored[k], static_cast<double>(powerA), tolerance) << code << " bin " << k;
      if (code == 2) {
        const long double powerB = (1 - s) * std::norm(xb2[i]) + s * (1 - s) * std::norm(xb1[i]);
        EXPECT_NEAR(t.e.storage.autoSpectrumB[k], static_cast<double>(powerB), tolerance) << k;
      }
    }
  }
}

TEST(CrossCorrelation, NoiseLearningAveragesBothOuterMicrophones) {
  const long double s = 0.6L;
  TestShape shape = Pair(AlgorithmEckart, 0.6);
  // With three microphones the outer pair is 0 and 2, which shows that the second noise average
  // belongs to the last microphone and not to microphone 1.
  shape.numMics = 3;
  TestEffect t(shape);
  const auto a1 = TestNoise(kBlock, 11), b1 = TestNoise(kBlock, 12);
  const auto a2 = TestNoise(kBlock, 13), b2 = TestNoise(kBlock, 14);
  SetBlock(t, 0, a1);
  SetBlock(t, 2, b1);
  LearnEckartNoise(t.e);
  SetBlock(t, 0, a2);
  SetBlock(t, 2, b2);
  LearnEckartNoise(t.e);
  const auto xa1 = ReferenceDft(a1.data(), kBlock), xb1 = ReferenceDft(b1.data(), kBlock);
  const auto xa2 = ReferenceDft(a2.data(), kBlock), xb2 = ReferenceDft(b2.data(), kBlock);
  const double tolerance = 1e-11 * kBlock * kBlock;
  for (int32_t k = 0; k <= kBlock / 2; ++k) {
    const auto i = static_cast<size_t>(k);
    EXPECT_NEAR(t.e.storage.noisePowerSpectra[0][k],
                static_cast<double>((1 - s) * std::norm(xa2[i]) + s * (1 - s) * std::norm(xa1[i])),
                tolerance);
    EXPECT_NEAR(t.e.storage.noisePowerSpectra[1][k],
                static_cast<double>((1 - s) * std::norm(xb2[i]) + s * (1 - s) * std::norm(xb1[i])),
                tolerance);
  }
}

TEST(CrossCorrelation, PhaseTransformKeepsZeroBinsAndSetsTheRealBinsToOne) {
  TestEffect t(Pair(AlgorithmPhaseTransform));
  double* g = t.e.storage.blockScratch;
  // In the packed layout bin 0 sits at entry 0, bin N/2 at entry N - 1, and bin k between them at
  // entries 2k - 1 and 2k. The fill makes every bin nonzero before single ones are overwritten.
  for (int32_t i = 0; i < kBlock; ++i) g[i] = 0.5 + i;
  g[0] = -3.0;
  g[1] = 3.0;  // bin 1 = (3, 4)
  g[2] = 4.0;
  g[3] = 0.0;  // bin 2 = (0, 0)
  g[4] = 0.0;
  g[kBlock - 1] = -2.0;
  WeightCrossSpectrum(t.e, AlgorithmPhaseTransform);
  EXPECT_EQ(g[0], 1.0);
  EXPECT_EQ(g[kBlock - 1], 1.0);
  // (3, 4) has magnitude 5, so it becomes (0.6, 0.8). The zero bin has no phase and must stay zero
  // instead of turning into 0 / 0.
  EXPECT_DOUBLE_EQ(g[1], 0.6);
  EXPECT_DOUBLE_EQ(g[2], 0.8);
  EXPECT_EQ(g[3], 0.0);
  EXPECT_EQ(g[4], 0.0);
  for (int32_t k = 3; k < kBlock / 2; ++k) {
    EXPECT_NEAR(std::hypot(g[2 * k - 1], g[2 * k]), 1.0, 1e-15) << k;
  }
}

// The lag window holds s times the circular correlation sum_n a[n + t] b[n] at entry L + t.
void ExpectWindowIsCorrelation(TestEffect& t, const std::vector<double>& a,
                               const std::vector<double>& b) {
  const int32_t n = t.e.settings.blockLength;
  const int32_t lag = t.e.settings.maxTotalLag;
  const int32_t h = t.e.settings.historyLength;
  const double s = t.e.settings.smoothing;
  for (int32_t i = 0; i < h; ++i) {
    const int32_t tau = i - lag;
    double expected = 0.0;
    // A circular correlation of n values has n distinct lags, so entries outside them must be
    // zero. With n = 64 and L = 490, entries 458 to 521 hold lags -32 to 31, and lag +32 at entry
    // 522 is already zero.
    if (tau >= -n / 2 && tau < n / 2) {
      long double sum = 0;
      for (int32_t m = 0; m < n; ++m)
        sum += static_cast<long double>(a[static_cast<size_t>(((m + tau) % n + n) % n)]) *
               b[static_cast<size_t>(m)];
      expected = static_cast<double>(s * sum);
    }
    EXPECT_NEAR(t.e.storage.correlationWindow[i], expected, 1e-12 * n) << "entry " << i;
  }
}

TEST(CrossCorrelation, LagWindowIsTheCentredCircularCorrelation) {
  struct Case {
    int32_t mics;
    double spacing;
    int32_t block;
  };
  // H = 15 < N = 64; and H = 2 * 70 * 7 + 1 = 981 >= N = 64, zero beyond lags -32 .. 31.
  for (const Case c : {Case{2, 0.05, 64}, Case{8, 0.5, 64}, Case{4, 0.1, 32}}) {
    TestShape shape = Pair(AlgorithmCrossCorrelation, 0.9);
    shape.numMics = c.mics;
    shape.micDistance = c.spacing;
    shape.blockLength = c.block;
    TestEffect t(shape);
    const auto a = TestNoise(c.block, 15);
    const auto b = TestNoise(c.block, 16);
    for (int32_t i = 0; i < c.block; ++i) {
      // Filled by hand because SetBlock writes 64 values and one case has blocks of 32.
      t.Block(0)[i] = a[static_cast<size_t>(i)];
      t.Block(c.mics - 1)[i] = b[static_cast<size_t>(i)];
    }
    // A nonzero fill proves that the zeros beyond the block's lags are written by the call and not
    // left over.
    for (int32_t i = 0; i < t.e.settings.historyLength; ++i) t.e.storage.correlationWindow[i] = 7.0;
    BlocksToCrossSpectrum(t);
    AverageCrossSpectrum(t);
    CrossSpectrumToLagWindow(t);
    ExpectWindowIsCorrelation(t, a, b);
  }
}

TEST(CrossCorrelation, CircularDelayPeaksAtItsLagWithTheSignConvention) {
  // b = a delayed by d: microphone 0 hears first for d > 0, which is lag -d and a positive
  // direction. The phase transform of a pure circular delay is a unit impulse, so its peak
  // needs no refinement and the direction is exact.
  const auto a = TestNoise(kBlock, 17);
  for (int32_t code : {1, 2, 4, 64}) {
    for (int32_t d : {-7, -3, -1, 0, 2, 5, 7}) {
      TestEffect t(Pair(code));
      SetBlock(t, 0, a);
      SetBlock(t, 1, Delayed(a, d));
      EstimateByCrossCorrelation(t.e);
      const int32_t lag = t.e.settings.maxTotalLag;
      // With L = 7 the delays -7 and 7 put the peak on the last and first entries, 14 and 0, so
      // both window ends are covered.
      EXPECT_EQ(ArgMax(t.e.storage.correlationWindow, t.e.settings.historyLength), lag - d)
          << code << " " << d;
      const double direction = t.e.processing.doaOutput[0];
      if (d == 0) {
        EXPECT_NEAR(direction, 0.0, code == 4 ? 1e-9 : 2.0) << code;
      } else {
        EXPECT_GT(direction * d, 0.0) << code << " " << d;
      }
      if (code == AlgorithmPhaseTransform) {
        // The sine of the angle is the delay times the speed of sound over spacing times sample
        // rate. For d = 2 it is 687.4 / 2400 = 0.286, about 16.6 degrees; for d = 7 it is 1.002,
        // which the clamp turns into 90 degrees where asin would give NaN.
        const double u = std::clamp(343.7 * d / (0.05 * 48000), -1.0, 1.0);  // d = 7 saturates
        const double expected = 57.29577951308232 * std::asin(u);
        EXPECT_NEAR(direction, expected, 1e-9) << d;
      }
    }
  }
}

TEST(CrossCorrelation, EckartWithoutNoiseAndUnlearnedAveragesLeaveTheWindowUnweighted) {
  struct Case {
    int32_t code;
    double smoothing;
  };
  // A smoothing of 1.0 gives new blocks the weight 1 - s = 0 in the power averages, so these stay
  // at zero and offer nothing to divide by. The case with 0.95 lacks the noise averages instead.
  const auto a = TestNoise(kBlock, 18);
  const auto b = Delayed(TestNoise(kBlock, 18), 2);
  for (const Case c : {Case{64, 0.95}, Case{64, 1.0}, Case{2, 1.0}}) {
    TestEffect plain(Pair(AlgorithmCrossCorrelation, c.smoothing));
    TestEffect weighted(Pair(c.code, c.smoothing));
    for (TestEffect* t : {&plain, &weighted}) {
      SetBlock(*t, 0, a);
      SetBlock(*t, 1, b);
      EstimateByCrossCorrelation(t->e);
    }
    for (int32_t i = 0; i < plain.e.settings.historyLength; ++i) {
      // Exact equality is intended: the weighting must leave the spectrum untouched, since even a
      // factor close to one could change the last bits.
      EXPECT_EQ(weighted.e.storage.correlationWindow[i], plain.e.storage.correlationWindow[i])
          << c.code;
    }
    EXPECT_EQ(weighted.e.processing.doaOutput[0], plain.e.processing.doaOutput[0]);
  }
}

TEST(CrossCorrelation, NoSmoothingWeightGivesASilentWindow) {
  // A smoothing of 0 gives each new block no weight in the cross-spectrum, so its average stays at
  // zero however many blocks arrive. Two sources are requested to check that both outputs fall
  // back to 0 when the window has no peak.
  TestShape shape = Pair(AlgorithmCrossCorrelation, 0.0);
  shape.numSources = 2;
  TestEffect t(shape);
  const auto a = TestNoise(kBlock, 19);
  for (int repeat = 0; repeat < 3; ++repeat) {
    SetBlock(t, 0, a);
    SetBlock(t, 1, Delayed(a, 3));
    EstimateByCrossCorrelation(t.e);
  }
  for (int32_t i = 0; i < t.e.settings.historyLength; ++i)
    EXPECT_EQ(t.e.storage.correlationWindow[i], 0.0);
  EXPECT_EQ(t.e.processing.doaOutput[0], 0.0);
  EXPECT_EQ(t.e.processing.doaOutput[1], 0.0);
}

}  // namespace
