#pragma once
// Multichannel linear-prediction dereverberation of srp's sub-frame spectra (weighted
// prediction error, adapted online).
//
// In every band bin, each microphone's spectrum of sub-frame t is predicted from the spectra
// of every microphone (up to kSrpDereverbInputs of them) in the kSrpDereverbTaps sub-frames
// from t - kSrpDereverbDelay back, and the prediction is taken away: what the past predicts is
// the late reverberation, what it cannot is the direct sound and the early reflections. The
// prediction filter minimises the error's power over time, each sub-frame weighted by the
// inverse of its own power (so that quiet and loud sub-frames count alike and the direct sound
// is not whitened away), by recursive least squares with a forgetting factor.
//
// Everything is allocated on construction; Process and Reset allocate nothing.

#include <cstdint>
#include <vector>

namespace analysis {

// Sub-frames (srp's hop, about 16 ms) between a sub-frame and the newest one it is predicted from.
inline constexpr int32_t kSrpDereverbDelay = 1;
// Past sub-frames per microphone the prediction uses.
inline constexpr int32_t kSrpDereverbTaps = 3;
// Weight of the past at each sub-frame: a memory of about 500 sub-frames, 8 s.
inline constexpr double kSrpDereverbForgetting = 0.998;
// Most microphones predicted from, spread over the array: the cost grows with the square of
// their number times the taps.
inline constexpr int32_t kSrpDereverbInputs = 8;

class SrpDereverb {
 public:
  // mics microphones of `bins` bins each; a sub-frame whose bin power (mean over the
  // microphones) is at most silentPower leaves that bin's filter as it is.
  SrpDereverb(int32_t mics, int32_t bins, double silentPower);

  void Reset();

  // re, im: microphone m's bins at m * bins, the sub-frame's spectra; replaced by what the
  // past does not predict.
  void Process(double* re, double* im);

  // Bins are worked on in groups of this many, each group's state contiguous, so that a
  // group's matrices stay in cache through the steps of one sub-frame.
  static constexpr int32_t kLanes = 16;

 private:
  void ProcessGroup(int32_t group);

  int32_t mics_, bins_, groups_, inputs_, stacked_;  // stacked_ = inputs_ * kSrpDereverbTaps
  std::vector<int32_t> inputMics_;                   // the microphones predicted from
  int32_t triangle_;                                 // stacked_ (stacked_ + 1) / 2
  double silentPower_;
  // The present sub-frame, and the last kSrpDereverbDelay + kSrpDereverbTaps - 1 as a ring:
  // each mics_ x groups_ * kLanes, the bins past bins_ zero.
  int32_t pastFrames_;
  std::vector<double> pastRe_, pastIm_;
  int32_t newest_ = 0;
  std::vector<double> nowRe_, nowIm_;
  // Per group, lanes innermost: the upper triangle (row by row) of the inverse weighted
  // correlation of the stacked past (Hermitian), the prediction filter (stacked_ x mics_) and
  // the sum of the inverse's diagonal.
  std::vector<double> invRe_, invIm_, filterRe_, filterIm_, trace_;
  std::vector<const double*> stackRe_, stackIm_;  // the stacked past's rows for this sub-frame
  std::vector<double> errRe_, errIm_;             // mics_ x groups_ * kLanes
  std::vector<double> gainRe_, gainIm_;           // one group's P v, stacked_ x kLanes
};

}  // namespace analysis
