#pragma once
// Settings of the srp method (steered response power with phase transform over every
// microphone pair), the values derived from them, and their checks.
//
// A zero band edge means "the default for this rate": the lower edge 200 Hz, the upper edge the
// Nyquist frequency or 8 kHz, whichever is lower.

#include <cstdint>
#include <optional>
#include <string>

namespace analysis {

inline constexpr int32_t kSrpMaxSources = 4;
// Above this many bytes of averaged pair spectra, one average per baseline replaces one per
// pair (their number grows like M^2: 16 microphones need well under a megabyte).
inline constexpr int64_t kSrpPairMemoryCap = int64_t{64} << 20;

struct SrpSettings {
  int32_t mics = 4;
  double spacing = 0.05;  // metres between neighbouring microphones
  int32_t sampleRate = 48000;
  int32_t blockLength = 1024;          // samples per output block
  int32_t sources = 1;                 // 1 .. kSrpMaxSources
  double averageSeconds = 0.7;         // time constant of the cross-spectrum averages, active time
  double bandLowHz = 0.0;              // 0: default
  double bandHighHz = 0.0;             // 0: default
  double gridDegrees = 1.0;            // step of the steering grid from -90 to +90
  double minSeparationDegrees = 10.0;  // closest two reported sources may be
  int64_t pairMemoryCap = kSrpPairMemoryCap;
  bool dereverb = true;  // take the late reverberation out of the sub-frames (srp_dereverb.h)
};

// What the estimator derives from the settings.
struct SrpLayout {
  int32_t frameLength;  // sub-frame: the smallest power of two of at least 32 ms
  int32_t hop;          // frameLength / 2
  int32_t firstBin;     // band bins firstBin .. firstBin + bins - 1 of the sub-frame spectrum
  int32_t bins;
  int32_t subBandEnd[3];  // for several sources: ends (exclusive, counted from firstBin) of the
                          // three sub-bands, of equal width in log frequency
  int32_t gridPoints;     // -90 + i * gridDegrees, i < gridPoints
  int32_t pairs;          // mics (mics - 1) / 2
  bool perBaseline;       // averages per baseline instead of per pair (memory cap)
  double bandLowHz, bandHighHz;  // the band in effect
};

// The setting a problem concerns, so that a caller can name its own option for it.
enum class SrpField {
  Mics,
  Spacing,
  SampleRate,
  Block,
  Sources,
  Average,
  Band,
  Grid,
  Separation,
  MemoryCap
};
struct SrpProblem {
  SrpField field;
  std::string message;  // one sentence naming the setting and what it must be
};

// The first problem that keeps the settings from running, if any.
std::optional<SrpProblem> FindSrpProblem(const SrpSettings& s);
// "" when the settings can run, else FindSrpProblem's message.
std::string CheckSrpSettings(const SrpSettings& s);

// The derived values of settings that passed CheckSrpSettings.
SrpLayout LayoutOf(const SrpSettings& s);

double DefaultBandLowHz(int32_t sampleRate);
double DefaultBandHighHz(int32_t sampleRate);

}  // namespace analysis
