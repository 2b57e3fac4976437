#pragma once
// The srp estimator: steered response power with phase transform over every microphone pair
// of a uniform linear array, streaming block by block.
//
// The incoming samples are cut into Hann-windowed sub-frames of about 32 ms at half overlap,
// across block boundaries; each sub-frame is transformed once per microphone and, unless
// settings().dereverb is off, what the past sub-frames predict of it (the late reverberation,
// srp_dereverb.h) is taken out of its band bins. In every active block (see kSrpActiveRangeDb),
// every pair's cross-spectrum X_a conj(X_b) over the band is averaged exponentially (time
// constant in seconds of active sound). After each active block the averaged spectra are
// phase-transformed, weighted (for one source) by the pair's length, summed over pairs of the
// same baseline, and steered over the grid; the source is
// the highest local maximum of that map. With two or more sources the map is the product of the
// min-max normalised maps of three sub-bands, which keeps apart sources that the full-band map
// merges: its highest maximum is the first source; each next one is the highest maximum of the
// same product after the sources found so far (their plane-wave patterns, at the height each
// sub-band map has there) are taken out of the sub-band maps, so that a strong source's broad
// lobe does not hide a weaker one beside it; before it is taken out, a source moves on to a
// clearly higher maximum of the length-weighted top sub-band farther from broadside (each then
// takes the product's nearest maximum within kSrpProductRefineDegrees). Each source found then
// moves to the nearest maximum of the highest sub-band's map (within kSrpRefineDegrees), whose
// lobes are the narrowest; a single source moves on to a maximum there farther from broadside
// when that is nearly as high (the direct sound, its floor and ceiling reflections being heard
// nearer broadside), and then out to where a plane wave's lobe on that map has its outer edge
// where the measured lobe has it (the reflections widen the lobe towards broadside only).
// Several sources then each move once more, to the nearest maximum of the top sub-band of an
// average of their own (see srp_source_slots.h).
//
// Everything is allocated on construction; ProcessBlock and Reset allocate nothing.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "analysis/srp_dereverb.h"
#include "analysis/srp_settings.h"
#include "analysis/srp_source_slots.h"
#include "analysis/srp_steering.h"

namespace dsp {
struct RealFftSetup;
}

namespace analysis {

// srp's own activity decision, on microphone 0's block energy: a block is active when it lies
// within kSrpActiveRangeDb of the loudest block of the last kSrpActiveSeconds and is not silence
// (a mean square of at most one step of 16-bit audio squared). The plug-in's activity detector
// is not used: it follows the level of a steady or reverberant background (two talkers, a
// noisy room) and can leave a whole scene without an active block. Measured from the loud end,
// the decision holds at any level, skips pauses and the late reverberation 10 dB down, whose
// directions are the room's rather than the source's, and keeps the averages through them.
inline constexpr double kSrpSilentMeanSquare = 1.0 / (32768.0 * 32768.0);
inline constexpr double kSrpActiveRangeDb = 10.0;
inline constexpr double kSrpActiveSeconds = 2.0;

// Farthest the highest sub-band's maximum may lie from a peak of the map and still place it.
inline constexpr double kSrpRefineDegrees = 20.0;
// With several sources, how far a source found may move on the top sub-band before it is
// taken out of the maps.
inline constexpr double kSrpCancelRefineDegrees = 5.0;
// ... and how far each may then move to the product map's own nearest maximum.
inline constexpr double kSrpProductRefineDegrees = 10.0;
// For one source: how much farther from broadside, and how high relative to the peak, a
// maximum of the highest sub-band may be and still be taken as the direct sound.
inline constexpr double kSrpFartherDegrees = 60.0;
inline constexpr double kSrpFartherShare = 0.8;
// ... and for each of several sources but the last, on the length-weighted top sub-band, how
// much higher it must be.
inline constexpr double kSrpFartherShareSeveral = 1.5;
// For one source: the level, as a share of the top sub-band lobe's height above the map's
// minimum, at which its outer edge is matched with a plane wave's, and how far that may move it.
inline constexpr double kSrpOuterEdgeShare = 0.7;
inline constexpr double kSrpOuterEdgeDegrees = 20.0;

class SrpEstimator {
 public:
  // settings must pass CheckSrpSettings; throws std::invalid_argument with its message if not.
  explicit SrpEstimator(const SrpSettings& settings);
  ~SrpEstimator();
  SrpEstimator(const SrpEstimator&) = delete;
  SrpEstimator& operator=(const SrpEstimator&) = delete;

  // One block of settings().blockLength samples per microphone: sample t of microphone m at
  // samples[t * frameStride + m * channelStride]. Returns whether the block was active. A block
  // holding a sample that is not finite counts as inactive (the sample enters the sub-frames
  // as 0). After an active block peaks() and map() describe the averages up to it.
  bool ProcessBlock(const double* samples, int64_t frameStride, int64_t channelStride);

  // Back to the state after construction.
  void Reset();

  // The directions in degrees of the last active block, strongest first; peakCount() of them
  // (0 until an active block has completed a sub-frame).
  const double* peaks() const { return peaks_; }
  int32_t peakCount() const { return peakCount_; }

  // The map the peaks were picked from, one value per grid direction (-90 + g * gridDegrees):
  // for one source the full-band response over pairs and bins (1 where every pair agrees in
  // every bin), for several the product of the sub-band maps, each scaled to 0 .. 1. All zero
  // until the first active sub-frame. The peaks may lie a little off its maxima (see above).
  const std::vector<double>& map() const { return map_; }
  double GridDirection(int32_t g) const { return -90.0 + g * settings_.gridDegrees; }

  const SrpSettings& settings() const { return settings_; }
  const SrpLayout& layout() const { return layout_; }

 private:
  bool IsActive(double energy);  // of microphone 0's block, finite
  void TakeSubFrame();
  void AverageSubFrame();
  void UpdateMap();
  void PickByCancelling();
  double MatchOuterEdge(double direction);    // one source; see UpdateMap
  double PairWeight(int32_t baseline) const;  // of a pair `baseline` spacings long

  SrpSettings settings_;
  SrpLayout layout_;
  double keep_;        // weight of the old average at each sub-frame
  double pairWeight_;  // the pairs' weights summed
  dsp::RealFftSetup* fft_ = nullptr;
  std::vector<uint8_t> fftWork_;  // the transform's work area, empty when it needs none
  SteeringTable steering_;
  std::vector<double> loudness_;  // microphone 0's block energies of the last kSrpActiveSeconds
  int32_t loudnessNext_ = 0;      // where the next goes, a ring
  int32_t loudnessCount_ = 0;

  std::vector<double> window_;           // Hann, frameLength
  std::vector<double> history_;          // per microphone the last frameLength samples
  int32_t filled_ = 0;                   // new samples since the last sub-frame, up to hop
  std::vector<double> frame_;            // frameLength, transform work
  std::vector<double> specRe_, specIm_;  // per microphone the band bins of the sub-frame
  std::optional<SrpDereverb> dereverb_;  // with settings().dereverb
  std::vector<double> avgRe_, avgIm_;    // per pair (or per baseline) the averaged spectrum
  std::vector<double> sumRe_, sumIm_;    // one baseline's sum of a sub-frame (per-baseline mode)
  std::vector<double> baseRe_, baseIm_;  // per baseline the phase-transformed sum
  std::vector<double> accRe_, accIm_;    // steering work
  std::vector<double> subMaps_[3];
  // For several sources: the baseline spectra weighted by their length and their sub-band maps,
  // whose top one places each source found.
  std::vector<double> lengthRe_, lengthIm_, lengthTop_;
  std::vector<uint8_t> lengthSteered_;  // whether lengthTop_ holds grid point g this block
  // Steers lengthTop_ over grid points first .. last (clamped) where it is not yet steered.
  void SteerLengthTop(int32_t first, int32_t last);
  // For one source: the baseline spectra and sub-band maps of a plane wave at the direction
  // found, each bin weighted by how well the measured one agrees with it.
  std::vector<double> modelRe_, modelIm_, modelMaps_[3];
  std::vector<double> map_;
  std::vector<int32_t> peakScratch_;
  // For several sources: each sub-band's single plane-wave pattern against the difference of
  // sines, the sub-band maps with the sources found so far taken out, their product, and the
  // sine of every grid direction.
  static constexpr int32_t kPatternPoints = 4001;
  std::vector<double> patterns_[3], cancelled_[3], residual_, gridSines_;
  std::unique_ptr<SrpSourceSlots> slots_;  // for several sources
  int64_t subFramesAveraged_ = 0;
  int64_t subFramesSinceMap_ = 0;
  double peaks_[kSrpMaxSources] = {};
  int32_t peakCount_ = 0;
};

}  // namespace analysis
