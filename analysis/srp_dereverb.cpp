#include "analysis/srp_dereverb.h"

#include <algorithm>

#include "analysis/widest_vectors.h"

namespace analysis {
namespace {

// The inverse correlation starts as this times the identity: a prior worth about one sub-frame
// of sound (the correlation is in units of the sub-frames' own power), so that the first
// sub-frames do not fit a filter that takes the direct sound away with the reverberation.
constexpr double kStartInverse = 1.0;

constexpr int32_t kLanes = SrpDereverb::kLanes;

// One group's lanes of complex values, re and im apart; the arguments never overlap (which lets
// the compiler keep each lane in a vector).
// a += p v
inline void AddProduct(double* __restrict aRe, double* __restrict aIm, const double* __restrict pRe,
                       const double* __restrict pIm, const double* __restrict vRe,
                       const double* __restrict vIm) {
  for (int32_t k = 0; k < kLanes; ++k) {
    aRe[k] += pRe[k] * vRe[k] - pIm[k] * vIm[k];
    aIm[k] += pRe[k] * vIm[k] + pIm[k] * vRe[k];
  }
}

// a += conj(p) v
inline void AddConjugateProduct(double* __restrict aRe, double* __restrict aIm,
                                const double* __restrict pRe, const double* __restrict pIm,
                                const double* __restrict vRe, const double* __restrict vIm) {
  for (int32_t k = 0; k < kLanes; ++k) {
    aRe[k] += pRe[k] * vRe[k] + pIm[k] * vIm[k];
    aIm[k] += pRe[k] * vIm[k] - pIm[k] * vRe[k];
  }
}

// a -= conj(p) v
inline void SubtractConjugateProduct(double* __restrict aRe, double* __restrict aIm,
                                     const double* __restrict pRe, const double* __restrict pIm,
                                     const double* __restrict vRe, const double* __restrict vIm) {
  for (int32_t k = 0; k < kLanes; ++k) {
    aRe[k] -= pRe[k] * vRe[k] + pIm[k] * vIm[k];
    aIm[k] -= pRe[k] * vIm[k] - pIm[k] * vRe[k];
  }
}

// q = (q - a conj(c) scale) grow
inline void Downdate(double* __restrict qRe, double* __restrict qIm, const double* __restrict aRe,
                     const double* __restrict aIm, const double* __restrict cRe,
                     const double* __restrict cIm, const double* __restrict scale,
                     const double* __restrict grow) {
  for (int32_t k = 0; k < kLanes; ++k) {
    qRe[k] = (qRe[k] - (aRe[k] * cRe[k] + aIm[k] * cIm[k]) * scale[k]) * grow[k];
    qIm[k] = (qIm[k] - (aIm[k] * cRe[k] - aRe[k] * cIm[k]) * scale[k]) * grow[k];
  }
}

}  // namespace

SrpDereverb::SrpDereverb(int32_t mics, int32_t bins, double silentPower)
    : mics_(mics),
      bins_(bins),
      groups_((bins + kLanes - 1) / kLanes),
      inputs_(std::min(mics, kSrpDereverbInputs)),
      stacked_(inputs_ * kSrpDereverbTaps),
      triangle_(stacked_ * (stacked_ + 1) / 2),
      silentPower_(silentPower),
      pastFrames_(kSrpDereverbDelay + kSrpDereverbTaps - 1) {
  // Spread from end to end, so that the inputs span the array's whole aperture.
  for (int32_t q = 0; q < inputs_; ++q)
    inputMics_.push_back(inputs_ == 1 ? 0 : (q * (mics - 1) + (inputs_ - 1) / 2) / (inputs_ - 1));
  const size_t frame = static_cast<size_t>(mics) * groups_ * kLanes;
  const size_t g = static_cast<size_t>(groups_) * kLanes;
  pastRe_.resize(static_cast<size_t>(pastFrames_) * frame);
  pastIm_.resize(pastRe_.size());
  nowRe_.resize(frame);
  nowIm_.resize(frame);
  invRe_.resize(static_cast<size_t>(triangle_) * g);
  invIm_.resize(invRe_.size());
  filterRe_.resize(static_cast<size_t>(stacked_) * mics * g);
  filterIm_.resize(filterRe_.size());
  trace_.resize(g);
  gainRe_.resize(static_cast<size_t>(stacked_) * kLanes);
  gainIm_.resize(gainRe_.size());
  stackRe_.resize(stacked_);
  stackIm_.resize(stacked_);
  errRe_.resize(frame);
  errIm_.resize(frame);
  Reset();
}

void SrpDereverb::Reset() {
  std::fill(pastRe_.begin(), pastRe_.end(), 0.0);
  std::fill(pastIm_.begin(), pastIm_.end(), 0.0);
  std::fill(nowRe_.begin(), nowRe_.end(), 0.0);
  std::fill(nowIm_.begin(), nowIm_.end(), 0.0);
  std::fill(invRe_.begin(), invRe_.end(), 0.0);
  std::fill(invIm_.begin(), invIm_.end(), 0.0);
  for (int32_t g = 0; g < groups_; ++g) {
    int32_t u = 0;  // the diagonal's place in each row of the upper triangle
    for (int32_t i = 0; i < stacked_; u += stacked_ - i, ++i)
      std::fill_n(invRe_.begin() + (static_cast<size_t>(g) * triangle_ + u) * kLanes, kLanes,
                  kStartInverse);
  }
  std::fill(trace_.begin(), trace_.end(), kStartInverse * stacked_);
  std::fill(filterRe_.begin(), filterRe_.end(), 0.0);
  std::fill(filterIm_.begin(), filterIm_.end(), 0.0);
  newest_ = 0;
}

SRP_WIDEST_VECTORS void SrpDereverb::ProcessGroup(int32_t group) {
  const int32_t m = mics_, l = stacked_;
  const size_t stride = static_cast<size_t>(groups_) * kLanes;
  const size_t first = static_cast<size_t>(group) * kLanes;
  double* const filterRe = filterRe_.data() + first * l * m;
  double* const filterIm = filterIm_.data() + first * l * m;
  double* const invRe = invRe_.data() + first * triangle_;
  double* const invIm = invIm_.data() + first * triangle_;
  double* const trace = trace_.data() + first;

  // The error of the present filter, x - G^H v, and the sub-frame's power (mean over microphones).
  double power[kLanes] = {};
  for (int32_t mic = 0; mic < m; ++mic) {
    const double* xRe = nowRe_.data() + mic * stride + first;
    const double* xIm = nowIm_.data() + mic * stride + first;
    double eRe[kLanes], eIm[kLanes];
    for (int32_t k = 0; k < kLanes; ++k) {
      eRe[k] = xRe[k];
      eIm[k] = xIm[k];
      power[k] += xRe[k] * xRe[k] + xIm[k] * xIm[k];
    }
    for (int32_t i = 0; i < l; ++i) {
      const double* vRe = stackRe_[i] + first;
      const double* vIm = stackIm_[i] + first;
      const double* gRe = filterRe + (static_cast<size_t>(i) * m + mic) * kLanes;
      const double* gIm = filterIm + (static_cast<size_t>(i) * m + mic) * kLanes;
      SubtractConjugateProduct(eRe, eIm, gRe, gIm, vRe, vIm);
    }
    std::copy_n(eRe, kLanes, errRe_.data() + mic * stride + first);
    std::copy_n(eIm, kLanes, errIm_.data() + mic * stride + first);
  }

  // P v from the upper triangle: row i's element j > i also gives row j's conj(P_ij) v_i.
  double* const pvRe = gainRe_.data();
  double* const pvIm = gainIm_.data();
  std::fill_n(pvRe, l * kLanes, 0.0);
  std::fill_n(pvIm, l * kLanes, 0.0);
  const double* pRe = invRe;
  const double* pIm = invIm;
  for (int32_t i = 0; i < l; ++i) {
    const double* viRe = stackRe_[i] + first;
    const double* viIm = stackIm_[i] + first;
    double* aRe = pvRe + i * kLanes;
    double* aIm = pvIm + i * kLanes;
    double rowRe[kLanes] = {}, rowIm[kLanes] = {};
    AddProduct(rowRe, rowIm, pRe, pIm, viRe, viIm);
    pRe += kLanes;
    pIm += kLanes;
    for (int32_t j = i + 1; j < l; ++j, pRe += kLanes, pIm += kLanes) {
      const double* vjRe = stackRe_[j] + first;
      const double* vjIm = stackIm_[j] + first;
      AddProduct(rowRe, rowIm, pRe, pIm, vjRe, vjIm);
      AddConjugateProduct(pvRe + j * kLanes, pvIm + j * kLanes, pRe, pIm, viRe, viIm);
    }
    for (int32_t k = 0; k < kLanes; ++k) {
      aRe[k] += rowRe[k];
      aIm[k] += rowIm[k];
    }
  }
  double quad[kLanes] = {};  // v^H P v
  for (int32_t i = 0; i < l; ++i) {
    const double* vRe = stackRe_[i] + first;
    const double* vIm = stackIm_[i] + first;
    for (int32_t k = 0; k < kLanes; ++k)
      quad[k] += vRe[k] * pvRe[i * kLanes + k] + vIm[k] * pvIm[i * kLanes + k];
  }
  // A bin that never sounds would otherwise see its inverse correlation grow without end.
  const double cap = kStartInverse * l;
  double scale[kLanes], grow[kLanes];
  for (int32_t k = 0; k < kLanes; ++k) {
    const double p = power[k] / m;
    const bool sounds = p > silentPower_;
    scale[k] = sounds ? 1.0 / (kSrpDereverbForgetting * p + quad[k]) : 0.0;
    grow[k] = sounds && trace[k] < cap ? 1.0 / kSrpDereverbForgetting : 1.0;
  }

  // P <- (P - P v v^H P / (alpha power + v^H P v)) / alpha, the upper triangle.
  double* qRe = invRe;
  double* qIm = invIm;
  double newTrace[kLanes] = {};
  for (int32_t i = 0; i < l; ++i) {
    const double* aRe = pvRe + i * kLanes;
    const double* aIm = pvIm + i * kLanes;
    for (int32_t j = i; j < l; ++j, qRe += kLanes, qIm += kLanes) {
      const double* cRe = pvRe + j * kLanes;
      const double* cIm = pvIm + j * kLanes;
      Downdate(qRe, qIm, aRe, aIm, cRe, cIm, scale, grow);
      if (j == i)
        for (int32_t k = 0; k < kLanes; ++k) newTrace[k] += qRe[k];
    }
  }
  std::copy_n(newTrace, kLanes, trace);

  // G <- G + k e^H, k = P v / (alpha power + v^H P v).
  for (int32_t i = 0; i < l; ++i) {
    double kRe[kLanes], kIm[kLanes];
    for (int32_t k = 0; k < kLanes; ++k) {
      kRe[k] = pvRe[i * kLanes + k] * scale[k];
      kIm[k] = pvIm[i * kLanes + k] * scale[k];
    }
    for (int32_t mic = 0; mic < m; ++mic) {
      double* gRe = filterRe + (static_cast<size_t>(i) * m + mic) * kLanes;
      double* gIm = filterIm + (static_cast<size_t>(i) * m + mic) * kLanes;
      const double* eRe = errRe_.data() + mic * stride + first;
      const double* eIm = errIm_.data() + mic * stride + first;
      AddConjugateProduct(gRe, gIm, eRe, eIm, kRe, kIm);
    }
  }
}

void SrpDereverb::Process(double* re, double* im) {
  const int32_t m = mics_;
  const size_t stride = static_cast<size_t>(groups_) * kLanes, frame = m * stride;
  for (int32_t mic = 0; mic < m; ++mic) {
    std::copy(re + mic * bins_, re + (mic + 1) * bins_, nowRe_.begin() + mic * stride);
    std::copy(im + mic * bins_, im + (mic + 1) * bins_, nowIm_.begin() + mic * stride);
  }
  // Row k * inputs + q of the stacked past: input q, kSrpDereverbDelay + k sub-frames ago.
  for (int32_t k = 0; k < kSrpDereverbTaps; ++k) {
    const int32_t back = kSrpDereverbDelay + k - 1;  // 0: the newest sub-frame held
    const int32_t slot = (newest_ - back + pastFrames_) % pastFrames_;
    for (int32_t q = 0; q < inputs_; ++q) {
      const size_t at = slot * frame + inputMics_[q] * stride;
      stackRe_[k * inputs_ + q] = pastRe_.data() + at;
      stackIm_[k * inputs_ + q] = pastIm_.data() + at;
    }
  }
  for (int32_t g = 0; g < groups_; ++g) ProcessGroup(g);

  // The sub-frame joins the past as it came; the caller gets the error.
  newest_ = (newest_ + 1) % pastFrames_;
  std::copy(nowRe_.begin(), nowRe_.end(), pastRe_.begin() + newest_ * frame);
  std::copy(nowIm_.begin(), nowIm_.end(), pastIm_.begin() + newest_ * frame);
  for (int32_t mic = 0; mic < m; ++mic) {
    std::copy_n(errRe_.begin() + mic * stride, bins_, re + mic * bins_);
    std::copy_n(errIm_.begin() + mic * stride, bins_, im + mic * bins_);
  }
}

}  // namespace analysis
