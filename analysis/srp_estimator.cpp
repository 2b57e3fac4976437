#include "analysis/srp_estimator.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "analysis/srp_peaks.h"
#include "config/settings.h"
#include "dsp/fft.h"
#include "dsp/vector_ops.h"

namespace analysis {
namespace {

void Zero(std::vector<double>& v) { std::fill(v.begin(), v.end(), 0.0); }

// The sub-band map that one plane wave alone gives (every pair weighing 1), against
// delta = sin(direction) - sin(source) from -2 to +2 in kPatternPoints steps. Over the pairs,
// sum over d of (M - d) cos(d x) = (sin^2(M x / 2) / sin^2(x / 2) - M) / 2.
std::vector<double> PlaneWavePattern(const SrpSettings& s, const SrpLayout& l, int32_t firstK,
                                     int32_t endK, int32_t patternPoints) {
  std::vector<double> pattern(patternPoints, 0.0);
  const double m = s.mics;
  for (int32_t i = 0; i < patternPoints; ++i) {
    const double delta = -2.0 + 4.0 * i / (patternPoints - 1);
    for (int32_t k = firstK; k < endK; ++k) {
      const double w = 2.0 * std::numbers::pi * (l.firstBin + k) * s.sampleRate / l.frameLength;
      const double x = w * s.spacing * delta / kSpeedOfSound;
      const double half = std::sin(0.5 * x);
      const double ratio = std::sin(0.5 * m * x) / half;
      pattern[i] += 0.5 * ((std::fabs(half) < 1e-12 ? m * m : ratio * ratio) - m);
    }
  }
  return pattern;
}

// Multiplies the sub-band maps, each scaled to 0 .. 1, into out.
void ProductOfScaled(const std::vector<double> (&maps)[3], std::vector<double>& out) {
  std::fill(out.begin(), out.end(), 1.0);
  for (const auto& sub : maps) {
    const auto [low, high] = std::minmax_element(sub.begin(), sub.end());
    const double lo = *low, range = *high - *low;
    for (size_t g = 0; g < out.size(); ++g) out[g] *= range > 0.0 ? (sub[g] - lo) / range : 0.0;
  }
}

}  // namespace

SrpEstimator::SrpEstimator(const SrpSettings& settings) : settings_(settings) {
  const std::string problem = CheckSrpSettings(settings);
  if (!problem.empty()) throw std::invalid_argument(problem);
  layout_ = LayoutOf(settings);
  const SrpLayout& l = layout_;
  const int32_t m = settings.mics;
  const size_t bins = static_cast<size_t>(l.bins);
  keep_ = std::exp(-l.hop / (settings.averageSeconds * settings.sampleRate));
  pairWeight_ = 0.0;
  for (int32_t d = 1; d < m; ++d) pairWeight_ += (m - d) * PairWeight(d);

  int32_t order = 0;
  while ((1 << order) < l.frameLength) ++order;
  if (dsp::RealFftCreate(&fft_, order, dsp::kFftScaleNone, dsp::kFftNoHint) != dsp::StatusOk)
    throw std::bad_alloc();
  // Long sub-frames (high rates) need a work area; given here, no transform allocates one.
  int32_t workBytes = 0;
  dsp::RealFftWorkSize(fft_, &workBytes);
  fftWork_.resize(static_cast<size_t>(workBytes));

  steering_ = MakeSteeringTable(l.gridPoints, settings.gridDegrees, l.firstBin, l.bins,
                                settings.sampleRate, l.frameLength, settings.spacing);
  loudness_.resize(static_cast<size_t>(
      std::max(1.0, std::ceil(kSrpActiveSeconds * settings.sampleRate / settings.blockLength))));
  window_.resize(l.frameLength);
  for (int32_t i = 0; i < l.frameLength; ++i)
    window_[i] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / l.frameLength);
  history_.resize(static_cast<size_t>(m) * l.frameLength);
  frame_.resize(l.frameLength);
  specRe_.resize(m * bins);
  specIm_.resize(m * bins);
  if (settings.dereverb) {
    // A bin's power in a sub-frame of silence: one 16-bit step, times the window's energy.
    double windowEnergy = 0.0;
    for (double w : window_) windowEnergy += w * w;
    dereverb_.emplace(m, l.bins, kSrpSilentMeanSquare * windowEnergy);
  }
  const size_t averages = l.perBaseline ? static_cast<size_t>(m - 1) : l.pairs;
  avgRe_.resize(averages * bins);
  avgIm_.resize(averages * bins);
  if (l.perBaseline) {
    sumRe_.resize(bins);
    sumIm_.resize(bins);
  }
  baseRe_.resize((m - 1) * bins);
  baseIm_.resize((m - 1) * bins);
  accRe_.resize(bins);
  accIm_.resize(bins);
  for (auto& sub : subMaps_) sub.resize(l.gridPoints);
  map_.resize(l.gridPoints);
  peakScratch_.resize(l.gridPoints);
  if (settings.sources == 1) {
    modelRe_.resize(baseRe_.size());
    modelIm_.resize(baseIm_.size());
    for (auto& sub : modelMaps_) sub.resize(l.gridPoints);
  }
  if (settings.sources >= 2) {
    for (int32_t b = 0; b < 3; ++b) {
      patterns_[b] = PlaneWavePattern(settings, l, b == 0 ? 0 : l.subBandEnd[b - 1],
                                      l.subBandEnd[b], kPatternPoints);
      cancelled_[b].resize(l.gridPoints);
    }
    gridSines_.resize(l.gridPoints);
    for (int32_t g = 0; g < l.gridPoints; ++g)
      gridSines_[g] = std::sin(GridDirection(g) * std::numbers::pi / 180.0);
    residual_.resize(l.gridPoints);
    lengthRe_.resize(baseRe_.size());
    lengthIm_.resize(baseIm_.size());
    lengthTop_.resize(l.gridPoints);
    lengthSteered_.resize(l.gridPoints);
    slots_ = std::make_unique<SrpSourceSlots>(settings, l);
  }
  Reset();
}

SrpEstimator::~SrpEstimator() { dsp::RealFftDestroy(fft_); }

double SrpEstimator::PairWeight(int32_t baseline) const {
  return settings_.sources == 1 ? static_cast<double>(baseline) : 1.0;
}

void SrpEstimator::Reset() {
  Zero(history_);
  filled_ = 0;
  if (dereverb_) dereverb_->Reset();
  Zero(avgRe_);
  Zero(avgIm_);
  Zero(map_);
  loudnessNext_ = 0;
  loudnessCount_ = 0;
  subFramesAveraged_ = 0;
  subFramesSinceMap_ = 0;
  peakCount_ = 0;
  if (slots_) slots_->Reset();
}

bool SrpEstimator::ProcessBlock(const double* samples, int64_t frameStride, int64_t channelStride) {
  const int32_t n = settings_.blockLength;
  const int32_t m = settings_.mics;
  const int32_t frameLength = layout_.frameLength, hop = layout_.hop;

  bool finite = true;
  double energy = 0.0;
  for (int32_t t = 0; t < n; ++t) {
    const double x = samples[t * frameStride];
    energy += x * x;
  }
  for (int32_t mic = 0; mic < m && finite; ++mic) {
    for (int32_t t = 0; t < n; ++t) {
      if (!std::isfinite(samples[t * frameStride + mic * channelStride])) {
        finite = false;
        break;
      }
    }
  }
  const bool active = finite && IsActive(energy);

  // Each microphone's history holds the previous hop in its first half and gathers the new
  // one in its second; a full second half completes a sub-frame.
  int32_t t = 0;
  while (t < n) {
    const int32_t take = std::min(n - t, hop - filled_);
    for (int32_t mic = 0; mic < m; ++mic) {
      double* h = history_.data() + static_cast<size_t>(mic) * frameLength + hop + filled_;
      const double* x = samples + t * frameStride + mic * channelStride;
      for (int32_t i = 0; i < take; ++i) {
        const double v = x[i * frameStride];
        h[i] = std::isfinite(v) ? v : 0.0;
      }
    }
    t += take;
    filled_ += take;
    if (filled_ == hop) {
      // The prediction needs every sub-frame, active or not; the averages only the active.
      if (active || dereverb_) TakeSubFrame();
      if (dereverb_) dereverb_->Process(specRe_.data(), specIm_.data());
      if (active) AverageSubFrame();
      for (int32_t mic = 0; mic < m; ++mic) {
        double* h = history_.data() + static_cast<size_t>(mic) * frameLength;
        std::copy(h + hop, h + frameLength, h);
      }
      filled_ = 0;
    }
  }

  if (active && subFramesSinceMap_ > 0) UpdateMap();
  return active;
}

bool SrpEstimator::IsActive(double energy) {
  loudness_[loudnessNext_] = energy;
  loudnessNext_ = (loudnessNext_ + 1) % static_cast<int32_t>(loudness_.size());
  loudnessCount_ = std::min(loudnessCount_ + 1, static_cast<int32_t>(loudness_.size()));
  const double loudest = *std::max_element(loudness_.begin(), loudness_.begin() + loudnessCount_);
  return energy > kSrpSilentMeanSquare * settings_.blockLength &&
         energy >= loudest * std::pow(10.0, -kSrpActiveRangeDb / 10.0);
}

void SrpEstimator::TakeSubFrame() {
  const int32_t frameLength = layout_.frameLength, bins = layout_.bins;
  for (int32_t mic = 0; mic < settings_.mics; ++mic) {
    const double* h = history_.data() + static_cast<size_t>(mic) * frameLength;
    dsp::VecMultiply(h, window_.data(), frame_.data(), frameLength);
    dsp::RealFftForwardInPlace(frame_.data(), fft_, fftWork_.empty() ? nullptr : fftWork_.data());
    double* re = specRe_.data() + static_cast<size_t>(mic) * bins;
    double* im = specIm_.data() + static_cast<size_t>(mic) * bins;
    for (int32_t k = 0; k < bins; ++k) {
      const int32_t bin = layout_.firstBin + k;
      re[k] = frame_[2 * bin - 1];
      im[k] = frame_[2 * bin];
    }
  }
}

void SrpEstimator::AverageSubFrame() {
  const int32_t m = settings_.mics, bins = layout_.bins;
  const double keep = keep_, take = 1.0 - keep_;
  auto spectrum = [&](int32_t mic, const std::vector<double>& v) {
    return v.data() + static_cast<size_t>(mic) * bins;
  };
  if (!layout_.perBaseline) {
    size_t pair = 0;
    for (int32_t a = 0; a < m; ++a) {
      for (int32_t b = a + 1; b < m; ++b, ++pair) {
        const double *aRe = spectrum(a, specRe_), *aIm = spectrum(a, specIm_);
        const double *bRe = spectrum(b, specRe_), *bIm = spectrum(b, specIm_);
        double* re = avgRe_.data() + pair * bins;
        double* im = avgIm_.data() + pair * bins;
        for (int32_t k = 0; k < bins; ++k) {
          re[k] = keep * re[k] + take * (aRe[k] * bRe[k] + aIm[k] * bIm[k]);
          im[k] = keep * im[k] + take * (aIm[k] * bRe[k] - aRe[k] * bIm[k]);
        }
      }
    }
  } else {
    for (int32_t d = 1; d < m; ++d) {
      std::fill(sumRe_.begin(), sumRe_.end(), 0.0);
      std::fill(sumIm_.begin(), sumIm_.end(), 0.0);
      for (int32_t a = 0; a + d < m; ++a) {
        const double *aRe = spectrum(a, specRe_), *aIm = spectrum(a, specIm_);
        const double *bRe = spectrum(a + d, specRe_), *bIm = spectrum(a + d, specIm_);
        for (int32_t k = 0; k < bins; ++k) {
          sumRe_[k] += aRe[k] * bRe[k] + aIm[k] * bIm[k];
          sumIm_[k] += aIm[k] * bRe[k] - aRe[k] * bIm[k];
        }
      }
      double* re = avgRe_.data() + static_cast<size_t>(d - 1) * bins;
      double* im = avgIm_.data() + static_cast<size_t>(d - 1) * bins;
      for (int32_t k = 0; k < bins; ++k) {
        re[k] = keep * re[k] + take * sumRe_[k];
        im[k] = keep * im[k] + take * sumIm_[k];
      }
    }
  }
  if (slots_) slots_->Average(steering_, specRe_.data(), specIm_.data(), take);
  ++subFramesAveraged_;
  ++subFramesSinceMap_;
}

void SrpEstimator::UpdateMap() {
  const int32_t m = settings_.mics, bins = layout_.bins, points = layout_.gridPoints;
  std::fill(baseRe_.begin(), baseRe_.end(), 0.0);
  std::fill(baseIm_.begin(), baseIm_.end(), 0.0);
  // Phase transform of each average: unit magnitude in every bin, so that every frequency
  // weighs the same. For one source each pair then weighs as much as its length: long pairs
  // tell the direct sound from the floor and ceiling reflections (which a linear array hears
  // nearer broadside), short ones merge them into one lobe between. For several, pairs weigh
  // the same, since the grating lobes of long pairs would hide a weaker source in the
  // sub-band product. Per baseline, its sum stands for its M - d pairs.
  auto addPhase = [&](const double* re, const double* im, int32_t d, double weight) {
    const size_t at = static_cast<size_t>(d - 1) * bins;
    AddPhaseTransform(re, im, bins, weight, baseRe_.data() + at, baseIm_.data() + at);
  };
  if (!layout_.perBaseline) {
    size_t pair = 0;
    for (int32_t a = 0; a < m; ++a) {
      for (int32_t b = a + 1; b < m; ++b, ++pair)
        addPhase(avgRe_.data() + pair * bins, avgIm_.data() + pair * bins, b - a,
                 PairWeight(b - a));
    }
  } else {
    for (int32_t d = 1; d < m; ++d) {
      const size_t at = static_cast<size_t>(d - 1) * bins;
      addPhase(avgRe_.data() + at, avgIm_.data() + at, d, (m - d) * PairWeight(d));
    }
  }

  double* maps[3] = {subMaps_[0].data(), subMaps_[1].data(), subMaps_[2].data()};
  SteerBaselines(steering_, baseRe_.data(), baseIm_.data(), m - 1, layout_.subBandEnd, 3,
                 accRe_.data(), accIm_.data(), maps);

  // The top sub-band map that places each source (see below): for one source the map's own,
  // for several that of the pairs weighted by their length, whose narrower lobes keep a
  // source's direct sound apart from its reflections; the grating lobes of the long pairs do
  // no harm this close to a source.
  const double* placing = subMaps_[2].data();
  if (settings_.sources >= 2) {
    // Only its top sub-band is used.
    const int32_t top = layout_.subBandEnd[1];
    for (int32_t d = 1; d < m; ++d) {
      const size_t at = static_cast<size_t>(d - 1) * bins;
      for (int32_t k = top; k < bins; ++k) {
        lengthRe_[at + k] = d * baseRe_[at + k];
        lengthIm_[at + k] = d * baseIm_[at + k];
      }
    }
    // It is steered only where it is read (SteerLengthTop).
    std::fill(lengthSteered_.begin(), lengthSteered_.end(), uint8_t{0});
    placing = lengthTop_.data();
  }

  if (settings_.sources == 1) {
    const double scale = 1.0 / (pairWeight_ * bins);
    for (int32_t g = 0; g < points; ++g)
      map_[g] = (subMaps_[0][g] + subMaps_[1][g] + subMaps_[2][g]) * scale;
  } else {
    ProductOfScaled(subMaps_, map_);
  }
  subFramesSinceMap_ = 0;
  if (settings_.sources == 1) {
    peakCount_ = PickPeaks(map_.data(), points, settings_.gridDegrees, 1,
                           settings_.minSeparationDegrees, peakScratch_.data(), peaks_);
  } else {
    PickByCancelling();
    // The pattern taken out is a plane wave's, narrower than a room's lobe, so what is left of
    // a strong source pulls a weak one found beside it: each takes the product's own nearest
    // maximum.
    RefinePeaks(map_.data(), points, settings_.gridDegrees, kSrpProductRefineDegrees,
                settings_.minSeparationDegrees, peaks_, peakCount_);
  }
  // The highest sub-band has the narrowest lobes: each peak moves to its maximum nearby, which
  // undoes the pull of the broad low-band lobe on the product and of reflections on the sum.
  if (settings_.sources >= 2) {
    const int32_t reach =
        static_cast<int32_t>(std::ceil(kSrpRefineDegrees / settings_.gridDegrees));
    for (int32_t j = 0; j < peakCount_; ++j) {
      const int32_t at = NearestGridPoint(peaks_[j], settings_.gridDegrees, points);
      SteerLengthTop(at - reach - 2, at + reach + 2);
    }
  }
  RefinePeaks(placing, points, settings_.gridDegrees, kSrpRefineDegrees,
              settings_.minSeparationDegrees, peaks_, peakCount_);
  // A horizontal linear array hears the floor and ceiling reflections of a source nearer
  // broadside than the source; in a room they can outweigh its direct sound in the sum. A
  // single source therefore takes a nearly as high maximum farther out, where the direct sound
  // arrives from (several sources do so in PickByCancelling).
  if (settings_.sources == 1 && peakCount_ == 1) {
    peaks_[0] = FartherMaximum(subMaps_[2].data(), points, settings_.gridDegrees,
                               kSrpFartherDegrees, kSrpFartherShare, peaks_[0]);
    peaks_[0] = MatchOuterEdge(peaks_[0]);
  }
  // The merged maps hold every source in every bin; each source is placed once more on the
  // average that leans to the sub-frames it dominates.
  if (slots_) slots_->Place(steering_, peaks_, peakCount_);
}

// Every floor, ceiling and higher-order image that involves them reaches a horizontal array
// from nearer broadside than the source: together they widen its lobe inwards and pull the peak
// there, while the lobe's outer edge stays nearly where the direct sound alone puts it. The
// source moves out by as much as the measured outer edge lies beyond that of a plane wave from
// the direction found, through the same processing (each bin weighted by how well the measured
// one agrees with that direction, so that bins the noise holds widen the model's lobe as they
// widen the measured one), when that moves it out at all and by at most kSrpOuterEdgeDegrees.
double SrpEstimator::MatchOuterEdge(double direction) {
  const int32_t m = settings_.mics, bins = layout_.bins, points = layout_.gridPoints;
  const double toRadians = std::numbers::pi / 180.0;
  const double tau = settings_.spacing * std::sin(direction * toRadians) / kSpeedOfSound;
  for (int32_t k = 0; k < bins; ++k) {
    const double w = 2.0 * std::numbers::pi * (layout_.firstBin + k) * settings_.sampleRate /
                     layout_.frameLength;
    const double stepRe = std::cos(w * tau), stepIm = std::sin(w * tau);
    // The measured bin steered to the direction (pairs turn like exp(+i w d tau)), and the
    // plane wave's baselines exp(+i w d tau) at full weight.
    double turnRe = 1.0, turnIm = 0.0, agree = 0.0;
    for (int32_t d = 1; d < m; ++d) {
      const double re = turnRe * stepRe - turnIm * stepIm;
      turnIm = turnRe * stepIm + turnIm * stepRe;
      turnRe = re;
      const size_t at = static_cast<size_t>(d - 1) * bins + k;
      agree += baseRe_[at] * turnRe + baseIm_[at] * turnIm;
      const double full = (m - d) * PairWeight(d);
      modelRe_[at] = full * turnRe;
      modelIm_[at] = full * turnIm;
    }
    const double weight = std::max(0.0, agree / pairWeight_);
    for (int32_t d = 1; d < m; ++d) {
      const size_t at = static_cast<size_t>(d - 1) * bins + k;
      modelRe_[at] *= weight;
      modelIm_[at] *= weight;
    }
  }
  double* maps[3] = {modelMaps_[0].data(), modelMaps_[1].data(), modelMaps_[2].data()};
  SteerBaselines(steering_, modelRe_.data(), modelIm_.data(), m - 1, layout_.subBandEnd, 3,
                 accRe_.data(), accIm_.data(), maps);
  return MatchedOuterEdge(subMaps_[2].data(), modelMaps_[2].data(), points, settings_.gridDegrees,
                          direction, kSrpOuterEdgeShare, kSrpOuterEdgeDegrees);
}

void SrpEstimator::SteerLengthTop(int32_t first, int32_t last) {
  first = std::max(first, 0);
  last = std::min(last, layout_.gridPoints - 1);
  double* maps[1] = {lengthTop_.data()};
  for (int32_t g = first; g <= last; ++g) {
    if (lengthSteered_[g]) continue;
    int32_t end = g;
    while (end <= last && !lengthSteered_[end]) lengthSteered_[end++] = 1;
    SteerBaselinesOver(steering_, g, end, layout_.subBandEnd[1], lengthRe_.data(), lengthIm_.data(),
                       settings_.mics - 1, &layout_.subBandEnd[2], 1, accRe_.data(), accIm_.data(),
                       maps);
    g = end;
  }
}

void SrpEstimator::PickByCancelling() {
  const int32_t points = layout_.gridPoints;
  peakCount_ = PickPeaks(map_.data(), points, settings_.gridDegrees, 1,
                         settings_.minSeparationDegrees, peakScratch_.data(), peaks_);
  for (int32_t b = 0; b < 3; ++b)
    std::copy(subMaps_[b].begin(), subMaps_[b].end(), cancelled_[b].begin());
  auto patternAt = [&](int32_t b, double delta) {
    const double x = (delta + 2.0) / 4.0 * (kPatternPoints - 1);
    const int32_t i = std::clamp(static_cast<int32_t>(x), 0, kPatternPoints - 2);
    const double f = x - i;
    return patterns_[b][i] * (1.0 - f) + patterns_[b][i + 1] * f;
  };
  while (peakCount_ > 0 && peakCount_ < settings_.sources) {
    // The latest source, placed on the top sub-band first (a pattern subtracted a little off
    // its source leaves a residue beside it), is taken out of each sub-band map at the height
    // the map has there.
    double& latest = peaks_[peakCount_ - 1];
    RefinePeaks(subMaps_[2].data(), points, settings_.gridDegrees, kSrpCancelRefineDegrees, 0.0,
                &latest, 1);
    // The broad low sub-bands of the product can hold a source near broadside while its top
    // sub-band peaks farther out, at its direct sound: it moves there when that maximum is
    // clearly higher (short of halfway to a source found farther out), before it is taken out,
    // so that the next source is not sought where this one truly is. The last source found
    // stays: nothing is sought after it, and a move could only take it to a reflection.
    double reach = kSrpFartherDegrees;
    for (int32_t j = 0; j + 1 < peakCount_; ++j) {
      if ((peaks_[j] > latest) == (latest >= 0.0))
        reach = std::min(reach, 0.5 * std::fabs(peaks_[j] - latest));
    }
    const int32_t from = NearestGridPoint(latest, settings_.gridDegrees, points);
    const int32_t steps = static_cast<int32_t>(reach / settings_.gridDegrees + 1e-9) + 1;
    if (latest >= 0.0)
      SteerLengthTop(from, from + steps);
    else
      SteerLengthTop(from - steps, from);
    latest = FartherMaximum(lengthTop_.data(), points, settings_.gridDegrees, reach,
                            kSrpFartherShareSeveral, latest);
    const double sine = std::sin(latest * std::numbers::pi / 180.0);
    const int32_t at = NearestGridPoint(latest, settings_.gridDegrees, points);
    for (int32_t b = 0; b < 3; ++b) {
      const double height = cancelled_[b][at] / patterns_[b][kPatternPoints / 2];
      if (!(height > 0.0)) continue;
      for (int32_t g = 0; g < points; ++g)
        cancelled_[b][g] -= height * patternAt(b, gridSines_[g] - sine);
    }
    ProductOfScaled(cancelled_, residual_);
    // The highest maximum of what is left that is clear of the sources found so far.
    double candidates[kSrpMaxSources];
    const int32_t count =
        PickPeaks(residual_.data(), points, settings_.gridDegrees, peakCount_ + 1,
                  settings_.minSeparationDegrees, peakScratch_.data(), candidates);
    bool added = false;
    for (int32_t c = 0; c < count && !added; ++c) {
      bool clear = true;
      for (int32_t i = 0; i < peakCount_; ++i)
        clear = clear && std::fabs(candidates[c] - peaks_[i]) >= settings_.minSeparationDegrees;
      if (clear) {
        peaks_[peakCount_++] = candidates[c];
        added = true;
      }
    }
    if (!added) break;
  }
}

}  // namespace analysis
