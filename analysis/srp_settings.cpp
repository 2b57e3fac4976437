/*
 * Checks the settings and derives the frame, band, sub-bands and grid from them. The check and the
 * derivation go through the same helpers for the frame length, the band edges and the bins, so the
 * band that was checked is the band that is used. The derivation repeats none of the checks and
 * relies on them having passed, above all on the smallest number of bins.
 */
#include "analysis/srp_settings.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace analysis {
namespace {

constexpr double kFrameSeconds = 0.032;
constexpr double kDefaultLowHz = 200.0;
constexpr double kDefaultHighHz = 8000.0;
constexpr int32_t kMaxMics = 500;
constexpr int32_t kMinBandBins = 3;  // one per sub-band at least

// A stream prints six significant digits without trailing zeros: 1024 / 48000 reads 0.0213333, and
// 0.5 stays 0.5.
std::string Number(double value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

// 48000 Hz needs 1536 samples and gets 2048.
int32_t FrameLengthOf(int32_t sampleRate) {
  int32_t n = 1;
  while (n < kFrameSeconds * sampleRate) n <<= 1;
  return n;
}

double LowOf(const SrpSettings& s) {
  return s.bandLowHz > 0.0 ? s.bandLowHz : DefaultBandLowHz(s.sampleRate);
}
double HighOf(const SrpSettings& s) {
  return s.bandHighHz > 0.0 ? s.bandHighHz : DefaultBandHighHz(s.sampleRate);
}

// First and last bin of the band in a sub-frame of n samples; DC and Nyquist stay out.
void BandBins(double low, double high, int32_t sampleRate, int32_t n, int32_t* first,
              int32_t* last) {
  // At 48000 Hz and 2048 samples a bin is 23.4375 Hz wide, so 200 to 8000 Hz becomes bins 9 to
  // 341. The bounds round inwards, and 1e-9 keeps an edge that falls on a bin. A narrow band can
  // leave last below first.
  const double binHz = static_cast<double>(sampleRate) / n;
  *first = std::max(1, static_cast<int32_t>(std::ceil(low / binHz - 1e-9)));
  *last = std::min(n / 2 - 1, static_cast<int32_t>(std::floor(high / binHz + 1e-9)));
}

}  // namespace

// The second term takes over below 1600 Hz and keeps the default under the Nyquist frequency: 125
// Hz at a rate of 1000.
double DefaultBandLowHz(int32_t sampleRate) { return std::min(kDefaultLowHz, sampleRate / 8.0); }

double DefaultBandHighHz(int32_t sampleRate) { return std::min(kDefaultHighHz, sampleRate / 2.0); }

// The order matters: the rate and the block length are in range before they are divided, and the
// band edges are known to be ordered before their bins are counted.
std::optional<SrpProblem> FindSrpProblem(const SrpSettings& s) {
  using F = SrpField;
  if (s.mics < 2 || s.mics > kMaxMics) {
    return SrpProblem{F::Mics, "the number of microphones must be 2 to " +
                                   std::to_string(kMaxMics) + ", not " + std::to_string(s.mics)};
  }
  // Written as a negated range so that NaN, which fails every comparison, is refused as well.
  if (!(s.spacing > 0.0 && s.spacing <= 100.0))
    return SrpProblem{F::Spacing,
                      "the spacing must be above 0 and at most 100 m, not " + Number(s.spacing)};
  if (s.sampleRate < 1000 || s.sampleRate > 768000)
    return SrpProblem{F::SampleRate, "the sampling rate must be 1000 to 768000 Hz, not " +
                                         std::to_string(s.sampleRate)};
  if (s.blockLength < 1 || s.blockLength > (1 << 22))
    return SrpProblem{
        F::Block, "the block must be 1 to 4194304 samples, not " + std::to_string(s.blockLength)};
  if (s.sources < 1 || s.sources > kSrpMaxSources) {
    return SrpProblem{F::Sources, "the number of sources must be 1 to " +
                                      std::to_string(kSrpMaxSources) + ", not " +
                                      std::to_string(s.sources)};
  }
  const double blockSeconds = static_cast<double>(s.blockLength) / s.sampleRate;
  if (!(s.averageSeconds >= blockSeconds && s.averageSeconds <= 3600.0)) {
    return SrpProblem{F::Average, "the averaging time constant must be at least one block (" +
                                      Number(blockSeconds) + " s) and at most 3600 s, not " +
                                      Number(s.averageSeconds)};
  }
  const double nyquist = s.sampleRate / 2.0;
  // Zero passes, as it selects the default; an infinite upper edge passes here and is caught by
  // the Nyquist check.
  if (!(s.bandLowHz >= 0.0) || !(s.bandHighHz >= 0.0))
    return SrpProblem{F::Band, "the band edges must not be negative"};
  const double low = LowOf(s), high = HighOf(s);
  if (high > nyquist) {
    return SrpProblem{F::Band, "the band's upper edge " + Number(high) +
                                   " Hz lies above the Nyquist frequency " + Number(nyquist) +
                                   " Hz"};
  }
  // Also catches one given edge against the other's default, such as a lower edge of 9000 Hz with
  // the upper left at 8000.
  if (!(low < high)) {
    return SrpProblem{F::Band, "the band's lower edge " + Number(low) +
                                   " Hz must lie below its upper edge " + Number(high) + " Hz"};
  }
  const int32_t n = FrameLengthOf(s.sampleRate);
  int32_t first = 0, last = 0;
  BandBins(low, high, s.sampleRate, n, &first, &last);
  // The count is zero or negative for an empty band. At 48000 Hz, 100 to 130 Hz holds only bin 5
  // and is refused.
  if (last - first + 1 < kMinBandBins) {
    return SrpProblem{F::Band, "the band " + Number(low) + " to " + Number(high) +
                                   " Hz holds fewer than " + std::to_string(kMinBandBins) +
                                   " frequency bins of " +
                                   Number(static_cast<double>(s.sampleRate) / n) + " Hz"};
  }
  if (!(s.gridDegrees >= 0.1 && s.gridDegrees <= 10.0))
    return SrpProblem{F::Grid,
                      "the grid step must be 0.1 to 10 degrees, not " + Number(s.gridDegrees)};
  if (!(s.minSeparationDegrees >= 0.0 && s.minSeparationDegrees < 180.0)) {
    return SrpProblem{F::Separation, "the minimum separation must be 0 to below 180 degrees, not " +
                                         Number(s.minSeparationDegrees)};
  }
  // A cap of 0 is valid and always selects averages per baseline.
  if (s.pairMemoryCap < 0) return SrpProblem{F::MemoryCap, "the memory cap must not be negative"};
  return std::nullopt;
}

std::string CheckSrpSettings(const SrpSettings& s) {
  const std::optional<SrpProblem> problem = FindSrpProblem(s);
  return problem ? problem->message : std::string();
}

SrpLayout LayoutOf(const SrpSettings& s) {
  SrpLayout l{};
  l.frameLength = FrameLengthOf(s.sampleRate);
  l.hop = l.frameLength / 2;
  l.bandLowHz = LowOf(s);
  l.bandHighHz = HighOf(s);
  int32_t last = 0;
  BandBins(l.bandLowHz, l.bandHighHz, s.sampleRate, l.frameLength, &l.firstBin, &last);
  l.bins = last - l.firstBin + 1;

  // Sub-band edges at equal ratios of frequency; each keeps at least one bin.
  const double binHz = static_cast<double>(s.sampleRate) / l.frameLength;
  // For 200 to 8000 Hz the ratio is about 3.42, with inner edges near 684 and 2339 Hz; at 48000 Hz
  // the sub-bands end at 21, 91 and 333.
  const double ratio = std::cbrt(l.bandHighHz / l.bandLowHz);
  for (int32_t b = 0; b < 2; ++b) {
    const double edge = l.bandLowHz * std::pow(ratio, b + 1);
    int32_t end = static_cast<int32_t>(std::ceil(edge / binHz - 1e-9)) - l.firstBin;
    const int32_t least = b == 0 ? 1 : l.subBandEnd[0] + 1;
    // The upper bound leaves a bin for each later sub-band. With at least three bins it never
    // falls below the lower bound, which std::clamp requires; exactly three bins give ends 1, 2
    // and 3.
    end = std::clamp(end, least, l.bins - (2 - b));
    l.subBandEnd[b] = end;
  }
  l.subBandEnd[2] = l.bins;

  // Steps that do not divide 180 stop short of +90: 7 degrees gives 26 points, the last at 85.
  l.gridPoints = static_cast<int32_t>(std::floor(180.0 / s.gridDegrees + 1e-9)) + 1;
  l.pairs = s.mics * (s.mics - 1) / 2;
  // Widened before multiplying, since many microphones and bins exceed 32 bits. Four microphones
  // with 333 bins take 6 * 333 * 16 = 31968 bytes.
  const int64_t pairBytes = int64_t{l.pairs} * l.bins * 2 * static_cast<int64_t>(sizeof(double));
  l.perBaseline = pairBytes > s.pairMemoryCap;
  return l;
}

}  // namespace analysis
