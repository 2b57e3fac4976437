#pragma once
// analyze --method srp: the srp method of analysis/ run over a recording block by block in
// this process (not through the plug-in), with its own options, its refusal of the options
// that only the plug-in has, and its results in the same table as the plug-in's.

#include <CLI/CLI.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/srp_method.h"
#include "analysis/srp_settings.h"
#include "plugin_session.h"
#include "plugin_settings.h"

namespace bearingscan {

inline constexpr const char* kSrpMethodName = "srp";

struct SrpOptions {
  std::optional<double> average;        // --average SECONDS
  std::optional<std::string> band;      // --band LOW:HIGH in Hz
  std::optional<double> grid;           // --grid DEGREES
  std::optional<double> minSeparation;  // --min-separation DEGREES
  std::string plotMap;                  // --plot-map FILE.png, "" for none
  bool noDereverb = false;              // --no-dereverb
};

// Adds --average, --band, --grid, --min-separation, --no-dereverb and --plot-map.
void AddSrpOptions(CLI::App& command, SrpOptions& options);

// The srp options given without --method srp, or the plug-in's own options given with it,
// are refused: throws UsageError naming the option.
void CheckSrpOptionUse(const CLI::App& command, bool srp);

// The srp settings for a recording: the first --mics channels (default all), the output block
// rounded as the plug-in rounds --block, the band parsed. Throws UsageError naming the option.
analysis::SrpSettings SrpSettingsFor(const AnalysisOptions& options, const SrpOptions& srp,
                                     int32_t channels, int32_t sampleRate);

// The spatial map of every block: blocks x points values, direction g at -90 + g * gridDegrees.
struct SrpMapRecord {
  int32_t points = 0;
  double gridDegrees = 1.0;
  std::vector<float> values;
};

// srp over a stream of interleaved frames (`channels` a frame, the first settings.mics used)
// given in pieces of any length: each block is analysed as it completes and appended to an
// Analysis as a frame: NaN where a slot has no direction, 999 beyond the sources.
class SrpStream {
 public:
  SrpStream(const analysis::SrpSettings& settings, int32_t channels, bool keepMaps);

  // An analysis with the settings and no frames yet, to append to.
  Analysis Empty() const;
  template <typename Sample>
  void Process(const Sample* interleaved, size_t frames, Analysis& into);

  const double* directions() const { return method_.directions(); }
  const SrpMapRecord& map() const { return map_; }

 private:
  void Append(Analysis& into);

  analysis::SrpMethod method_;
  int32_t channels_;
  bool keepMaps_;
  std::vector<double> block_;  // the block being gathered, interleaved
  size_t filled_ = 0;          // its frames so far
  SrpMapRecord map_;
};

extern template void SrpStream::Process<float>(const float*, size_t, Analysis&);
extern template void SrpStream::Process<double>(const double*, size_t, Analysis&);

// Runs the method over the source, one block of settings.blockLength frames at a time, and
// returns a frame for every block that lies wholly within the source: NaN where a slot has no
// direction, 999 beyond the sources. Keeps the maps in *map when map is not null.
Analysis RunSrpAnalysis(FrameSource& source, const analysis::SrpSettings& settings,
                        const Progress& progress, SrpMapRecord* map);

// The directions as the summary shows them: one decimal, " | " between sources, "none" for a
// slot without a direction.
std::string SrpDirectionText(const double* directions, int32_t sources);

// One line for the summary: what ran, from where, with which band and averaging.
std::string SrpDescription(const analysis::SrpSettings& settings);

}  // namespace bearingscan
