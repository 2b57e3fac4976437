// srp's linear-prediction dereverberation: it learns what the past sub-frames predict and
// leaves what they cannot, stays finite through silence, and Reset starts it afresh.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <complex>
#include <random>
#include <vector>

#include "analysis/srp_dereverb.h"

namespace {

using Complex = std::complex<double>;

// Sub-frame spectra of `mics` microphones whose every bin follows x(t) = s(t) + sum over the
// taps k of H_k x(t - 1 - k), H_k small random mixing matrices (different in each bin), s(t) a
// fresh random value whose level changes from sub-frame to sub-frame as speech does.
class Reverberant {
 public:
  Reverberant(int32_t mics, int32_t bins, int32_t taps, double gain, uint32_t seed)
      : mics_(mics), bins_(bins), taps_(taps), random_(seed) {
    std::normal_distribution<double> normal;
    mixing_.resize(static_cast<size_t>(taps) * mics * mics * bins);
    const double scale = gain / std::sqrt(2.0 * mics * taps);
    for (Complex& h : mixing_) h = scale * Complex(normal(random_), normal(random_));
    past_.assign(static_cast<size_t>(taps) * mics * bins, 0.0);
  }

  // The next sub-frame into re, im (microphone m at m * bins), its fresh part into fresh.
  void Next(std::vector<double>& re, std::vector<double>& im, std::vector<Complex>& fresh) {
    std::normal_distribution<double> normal;
    const double level = std::exp(normal(random_));
    std::vector<Complex> x(static_cast<size_t>(mics_) * bins_);
    for (int32_t m = 0; m < mics_; ++m) {
      for (int32_t b = 0; b < bins_; ++b) {
        const size_t at = static_cast<size_t>(m) * bins_ + b;
        fresh[at] = level * Complex(normal(random_), normal(random_));
        Complex v = fresh[at];
        for (int32_t k = 0; k < taps_; ++k)
          for (int32_t n = 0; n < mics_; ++n)
            v += Mixing(k, m, n, b) * past_[(static_cast<size_t>(k) * mics_ + n) * bins_ + b];
        x[at] = v;
      }
    }
    std::copy(past_.begin(), past_.end() - static_cast<ptrdiff_t>(x.size()),
              past_.begin() + static_cast<ptrdiff_t>(x.size()));
    std::copy(x.begin(), x.end(), past_.begin());
    for (size_t i = 0; i < x.size(); ++i) {
      re[i] = x[i].real();
      im[i] = x[i].imag();
    }
  }

 private:
  Complex Mixing(int32_t k, int32_t m, int32_t n, int32_t b) const {
    return mixing_[((static_cast<size_t>(k) * mics_ + m) * mics_ + n) * bins_ + b];
  }

  int32_t mics_, bins_, taps_;
  std::mt19937 random_;
  std::vector<Complex> mixing_;
  std::vector<Complex> past_;  // the last taps sub-frames, newest first
};

// The power of what is left of the predictable part, over the power of the fresh part, in the
// sub-frames from `from` on.
double LeftOver(analysis::SrpDereverb& d, Reverberant& room, int32_t mics, int32_t bins,
                int32_t frames, int32_t from) {
  std::vector<double> re(static_cast<size_t>(mics) * bins), im(re.size());
  std::vector<Complex> fresh(re.size());
  double left = 0.0, kept = 0.0;
  for (int32_t t = 0; t < frames; ++t) {
    room.Next(re, im, fresh);
    d.Process(re.data(), im.data());
    if (t < from) continue;
    for (size_t i = 0; i < re.size(); ++i) {
      left += std::norm(Complex(re[i], im[i]) - fresh[i]);
      kept += std::norm(fresh[i]);
    }
  }
  return left / kept;
}

// Bins 19 and 37: not multiples of the lanes, so that a group is partly padding. Twelve
// microphones: more than the inputs it predicts from, which still predict most of it. Bounds
// from the measured 0.011, 0.024 and 0.11 left (of 0.32, 0.61 and 0.32 before) with margin: the
// filter adapts on, so some of its misadjustment stays.
TEST(SrpDereverb, TakesOutWhatThePastPredicts) {
  struct Case {
    int32_t mics, bins, taps;
    double bound;
  };
  for (const Case c : {Case{4, 19, 3, 0.05}, Case{2, 37, 1, 0.05}, Case{12, 19, 1, 0.2}}) {
    analysis::SrpDereverb d(c.mics, c.bins, 1e-12);
    Reverberant room(c.mics, c.bins, c.taps, 0.5, 7);
    // Untouched, the predictable part is about as strong as the fresh one.
    Reverberant same(c.mics, c.bins, c.taps, 0.5, 7);
    std::vector<double> re(static_cast<size_t>(c.mics) * c.bins), im(re.size());
    std::vector<Complex> fresh(re.size());
    double reverberant = 0.0, direct = 0.0;
    for (int32_t t = 0; t < 400; ++t) {
      same.Next(re, im, fresh);
      for (size_t i = 0; i < re.size(); ++i) {
        reverberant += std::norm(Complex(re[i], im[i]) - fresh[i]);
        direct += std::norm(fresh[i]);
      }
    }
    const double left = LeftOver(d, room, c.mics, c.bins, 400, 200);
    std::printf("%d microphones: predictable part %.3f of the fresh one, %.3f left\n", c.mics,
                reverberant / direct, left);
    EXPECT_GT(reverberant / direct, 0.2) << c.mics << " microphones";
    EXPECT_LT(left, c.bound) << c.mics << " microphones";
  }
}

// Zeros for a long time (a bin that never sounds, or a pause), then sound: the filter neither
// grows without end nor forgets what it can learn.
TEST(SrpDereverb, StaysFiniteThroughSilence) {
  const int32_t mics = 3, bins = 5;
  analysis::SrpDereverb d(mics, bins, 1e-12);
  std::vector<double> re(static_cast<size_t>(mics) * bins, 0.0), im(re.size(), 0.0);
  for (int32_t t = 0; t < 100000; ++t) {
    d.Process(re.data(), im.data());
    for (size_t i = 0; i < re.size(); ++i) ASSERT_EQ(re[i], 0.0);
  }
  Reverberant room(mics, bins, 2, 0.5, 3);
  EXPECT_LT(LeftOver(d, room, mics, bins, 400, 200), 0.05);  // 0.015 measured
}

TEST(SrpDereverb, ResetStartsAfresh) {
  const int32_t mics = 4, bins = 21;
  analysis::SrpDereverb used(mics, bins, 1e-12), fresh(mics, bins, 1e-12);
  Reverberant before(mics, bins, 3, 0.5, 5);
  LeftOver(used, before, mics, bins, 50, 0);
  used.Reset();
  Reverberant a(mics, bins, 3, 0.5, 9), b(mics, bins, 3, 0.5, 9);
  std::vector<double> re1(static_cast<size_t>(mics) * bins), im1(re1.size()), re2(re1.size()),
      im2(re1.size());
  std::vector<Complex> f(re1.size());
  for (int32_t t = 0; t < 30; ++t) {
    a.Next(re1, im1, f);
    b.Next(re2, im2, f);
    used.Process(re1.data(), im1.data());
    fresh.Process(re2.data(), im2.data());
    ASSERT_EQ(re1, re2) << "sub-frame " << t;
    ASSERT_EQ(im1, im2) << "sub-frame " << t;
  }
}

}  // namespace
