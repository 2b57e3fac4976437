/*
 * Runs the srp method over interleaved audio and records its directions in the Analysis form that
 * the plug-in's results use. Options are registered, checked against the chosen method and turned
 * into settings; a stream then gathers frames into blocks, and each full block adds one frame to
 * the analysis. RunSrpAnalysis feeds that stream from a recording, while other callers may pass
 * pieces of any length. The Analysis passed to the stream should come from its Empty method, and
 * the same one must be passed throughout, since change detection compares with its last frame.
 */
#include "srp_analysis.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>

#include "analysis/srp_method.h"
#include "command_errors.h"
#include "direction_table.h"
#include "option_values.h"

namespace bearingscan {
namespace {

constexpr int32_t kDefaultBlock = 1024;  // the plug-in's default "Signal Length"

// The plug-in's own options: they have no meaning for srp.
constexpr const char* kPluginOnly[] = {"--layout",   "--source",          "--prewhiten",
                                       "--cepstral", "--update-interval", "--smoothing",
                                       "--plugin"};
// These are the options that AddSrpOptions registers, and the two must stay in step: CLI11's count
// throws for a name the command does not have.
constexpr const char* kSrpOnly[] = {"--average",        "--band",        "--grid",
                                    "--min-separation", "--no-dereverb", "--plot-map"};

// "LOW:HIGH" in Hz, either edge empty or 0 for its default.
void ParseBand(const std::string& text, double* low, double* high) {
  // Exactly one colon is required. ":4000" sets low to 0, which stands for the default edge, and
  // high to 4000; "4000" alone is refused.
  const size_t colon = text.find(':');
  if (colon == std::string::npos || text.find(':', colon + 1) != std::string::npos) {
    throw UsageError("--band " + text + " must be LOW:HIGH in Hz (an empty edge is the default)");
  }
  const std::string a = text.substr(0, colon), b = text.substr(colon + 1);
  *low = a.empty() ? 0.0 : ParseNumber("--band", a);
  *high = b.empty() ? 0.0 : ParseNumber("--band", b);
}

// Names the option to blame for a problem found in the settings. The sampling rate and the memory
// cap have no option of their own here, so they are described in words.
const char* OptionOf(analysis::SrpField field) {
  using F = analysis::SrpField;
  switch (field) {
    case F::Mics: return "--mics";
    case F::Spacing: return "--spacing";
    case F::SampleRate: return "the recording's sampling rate";
    case F::Block: return "--block";
    case F::Sources: return "--sources";
    case F::Average: return "--average";
    case F::Band: return "--band";
    case F::Grid: return "--grid";
    case F::Separation: return "--min-separation";
    case F::MemoryCap: return "the memory cap";
  }
  return "an option";
}

}  // namespace

// Directions of 12.34 and NaN give "12.3 | none". Only NaN is shown as none, so the count must not
// reach into slots beyond the sources, whose filler value would be printed as a direction.
std::string SrpDirectionText(const double* directions, int32_t sources) {
  std::string text;
  for (int32_t s = 0; s < sources; ++s) {
    char value[32];
    if (std::isnan(directions[s]))
      std::snprintf(value, sizeof value, "none");
    else
      std::snprintf(value, sizeof value, "%.1f", directions[s]);
    text += (s == 0 ? "" : " | ") + std::string(value);
  }
  return text;
}

namespace {

// NaN never equals itself, so without the second test a slot that stays without a direction would
// count as changed in every block.
bool SameDirection(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

}  // namespace

// Setting a footer replaces the old one, so the existing text is put in front; a footer set after
// this call would drop the srp paragraph. The options object is held by reference and must outlive
// parsing.
void AddSrpOptions(CLI::App& command, SrpOptions& o) {
  command.footer(command.get_footer() +
                 "srp keeps one averaged cross-spectrum per microphone pair, whose number grows "
                 "like M^2; beyond 64 MiB of them (from about 150 microphones) it keeps one per "
                 "baseline instead, summed over the pairs of that baseline.\n");
  AddNumberOption(command, "--average", o.average,
                  "srp: time constant in seconds of the averaged pair spectra, at least one "
                  "block (default 0.7)");
  AddTextOption(command, "--band", o.band,
                "srp: the band in Hz, LOW:HIGH, an empty edge its default (default 200 Hz to the "
                "Nyquist frequency or 8 kHz, whichever is lower)",
                "LOW:HIGH");
  AddNumberOption(command, "--grid", o.grid,
                  "srp: step in degrees of the steering grid from -90 to +90, 0.1 to 10 "
                  "(default 1)");
  AddNumberOption(command, "--min-separation", o.minSeparation,
                  "srp: closest two reported sources may be, in degrees (default 10)");
  command.add_flag("--no-dereverb", o.noDereverb,
                   "srp: leave the late reverberation in the sub-frames (by default srp takes out "
                   "what the past sub-frames predict first)");
  AddTextOption(command, "--plot-map", o.plotMap,
                "srp: draw the spatial map as a direction-time heat map into FILE.png", "FILE");
}

// Counts occurrences on the command line, so an option is refused even when its value equals the
// default. It must run after parsing.
void CheckSrpOptionUse(const CLI::App& command, bool srp) {
  if (srp) {
    for (const char* name : kPluginOnly) {
      if (command.count(name) > 0)
        throw UsageError(std::string(name) +
                         " belongs to the plug-in's methods; srp does not take it");
    }
  } else {
    for (const char* name : kSrpOnly) {
      if (command.count(name) > 0)
        throw UsageError(std::string(name) + " is an option of --method srp only");
    }
  }
}

analysis::SrpSettings SrpSettingsFor(const AnalysisOptions& o, const SrpOptions& srp,
                                     int32_t channels, int32_t sampleRate) {
  // The plug-in's checks of the options both share (spacing, microphones, block, sources).
  AnalysisOptions shared = o;
  // Cleared in a copy, so that the shared checks judge the remaining options without the method's
  // name.
  shared.method.reset();
  CheckAnalysisOptions(shared, channels);

  analysis::SrpSettings s;
  s.mics = o.mics.value_or(channels);
  // Read without a test for presence, so the spacing must be set by this point.
  s.spacing = *o.spacing;
  s.sampleRate = sampleRate;
  // As the plug-in does: up to a power of two, at most the host buffer.
  int32_t block = 16;
  while (block < o.block.value_or(kDefaultBlock) && block < o.buffer) block <<= 1;
  // The loop doubles from 16: a --block of 1000 becomes 1024 with a buffer of 4096, but stops at
  // 512 with a buffer of 512.
  s.blockLength = block;
  s.sources = o.sources.value_or(1);
  // Options that were not given leave the defaults of SrpSettings in place, so those are stated in
  // one place only.
  if (srp.average) s.averageSeconds = *srp.average;
  if (srp.band) ParseBand(*srp.band, &s.bandLowHz, &s.bandHighHz);
  if (srp.grid) s.gridDegrees = *srp.grid;
  if (srp.minSeparation) s.minSeparationDegrees = *srp.minSeparation;
  s.dereverb = !srp.noDereverb;
  // Checks the finished settings, including those that only srp has, before a stream is built from
  // them.
  if (const auto problem = analysis::FindSrpProblem(s))
    throw UsageError(std::string(OptionOf(problem->field)) + ": " + problem->message);
  return s;
}

SrpStream::SrpStream(const analysis::SrpSettings& settings, int32_t channels, bool keepMaps)
    : method_(settings),
      channels_(channels),
      keepMaps_(keepMaps),
      block_(static_cast<size_t>(channels) * settings.blockLength) {
  map_.points = method_.estimator().layout().gridPoints;
  map_.gridDegrees = settings.gridDegrees;
}

// The host buffer is reported as the block length because one frame is recorded for each block.
Analysis SrpStream::Empty() const {
  const analysis::SrpSettings& s = method_.settings();
  Analysis a;
  a.sampleRate = s.sampleRate;
  a.hostBuffer = s.blockLength;
  a.settings.numMics = s.mics;
  a.settings.micDistance = s.spacing;
  a.settings.algorithm = kSrpMethodCode;
  a.settings.numSources = s.sources;
  a.settings.blockLength = s.blockLength;
  a.directionText = "none";
  return a;
}

// With blocks of 1024 frames and pieces of 700, the second piece completes a block with 324 frames
// and leaves 376 waiting in block_. Frames that never fill a block are not analysed. Samples are
// converted to double here, so both sample types take the same path afterwards.
template <typename Sample>
void SrpStream::Process(const Sample* interleaved, size_t frames, Analysis& into) {
  const size_t block = static_cast<size_t>(method_.settings().blockLength);
  const size_t channels = static_cast<size_t>(channels_);
  size_t t = 0;
  while (t < frames) {
    const size_t n = std::min(block - filled_, frames - t);
    for (size_t i = 0; i < n * channels; ++i)
      block_[filled_ * channels + i] = static_cast<double>(interleaved[t * channels + i]);
    filled_ += n;
    t += n;
    if (filled_ == block) {
      method_.ProcessBlock(block_.data(), channels_, 1);
      Append(into);
      filled_ = 0;
    }
  }
}

// The template's body is visible only in this file, so the two sample types declared extern in the
// header must be instantiated here; another type would fail to link.
template void SrpStream::Process<float>(const float*, size_t, Analysis&);
template void SrpStream::Process<double>(const double*, size_t, Analysis&);

// Adds the method's current directions as one frame. For a single source giving NaN, NaN, 30, 30,
// NaN the changed flags are 0, 0, 1, 0, 1, and both the first estimate and the first change are at
// index 2.
void SrpStream::Append(Analysis& a) {
  const int32_t sources = method_.settings().sources;
  // A frame has four slots, so the number of sources must not exceed 4 or the copy below would run
  // past its end.
  std::array<double, 4> frame;
  frame.fill(kEmptySlot);
  std::copy(method_.directions(), method_.directions() + sources, frame.begin());
  bool changed = a.frames.empty();
  for (int32_t s = 0; s < sources && !a.frames.empty(); ++s)
    changed = changed || !SameDirection(frame[s], a.frames.back()[s]);
  // The first block changes the directions only when it has one.
  if (a.frames.empty()) {
    // Overrides the value set above: with no earlier frame to compare with, a first block without
    // any direction is not a change.
    changed = false;
    for (int32_t s = 0; s < sources; ++s) changed = changed || !std::isnan(frame[s]);
  }
  // srp has no start-up value: a slot has a direction from its first finite estimate on.
  const int64_t index = static_cast<int64_t>(a.frames.size());
  for (int32_t s = 0; s < sources; ++s) {
    if (a.firstEstimate[s] < 0 && std::isfinite(frame[s])) a.firstEstimate[s] = index;
  }
  if (changed && a.firstChanged < 0) a.firstChanged = index;
  a.frames.push_back(frame);
  a.changed.push_back(changed ? 1 : 0);
  a.changedBlocks += changed;
  a.directionText = SrpDirectionText(frame.data(), sources);
  if (keepMaps_) {
    // Maps are laid end to end, so direction g of block b is at b * points + g. They grow with the
    // recording's length, which is why they are kept only on request.
    for (double v : method_.estimator().map()) map_.values.push_back(static_cast<float>(v));
  }
}

Analysis RunSrpAnalysis(FrameSource& source, const analysis::SrpSettings& settings,
                        const Progress& progress, SrpMapRecord* map) {
  SrpStream stream(settings, source.channels(), map != nullptr);
  Analysis a = stream.Empty();
  const size_t n = static_cast<size_t>(settings.blockLength);
  std::vector<double> chunk;
  int64_t done = 0;
  const int64_t total = source.frames();
  // Only whole blocks are analysed, as the plug-in reports only blocks within the recording.
  while (source.Read(n, chunk) == n) {
    stream.Process(chunk.data(), n, a);
    done += static_cast<int64_t>(n);
    if (progress) progress(done, total);
  }
  if (map) *map = stream.map();
  return a;
}

std::string SrpDescription(const analysis::SrpSettings& s) {
  // The band is taken from the layout because the settings may hold 0 for an edge left at its
  // default. snprintf cuts the text at the buffer's size rather than overrunning it.
  const analysis::SrpLayout l = analysis::LayoutOf(s);
  char text[256];
  std::snprintf(text, sizeof text,
                "srp (steered response power over %d microphone pairs, from analysis, not the "
                "plug-in): %g to %g Hz, %s, averaged over %g s, %g-degree grid%s",
                l.pairs, l.bandLowHz, l.bandHighHz,
                s.dereverb ? "late reverberation taken out" : "reverberation left in",
                s.averageSeconds, s.gridDegrees, l.perBaseline ? ", one average per baseline" : "");
  return text;
}

}  // namespace bearingscan
