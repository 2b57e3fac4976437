/*
 * Holds the table of methods the command offers and the checks an option set must pass before it
 * reaches the plug-in. CheckAnalysisOptions throws a UsageError at the first value that does not
 * fit, so the user sees one problem at a time. PluginSession::Apply uses the same table to turn a
 * method's name into a plug-in option, and MethodNameOf goes the other way for reports.
 */
#include "plugin_settings.h"

#include <cmath>
#include <sstream>

#include "command_errors.h"

namespace bearingscan {

// Each row gives the command's name, the plug-in's option text, a code and a help phrase.
// PluginSession::Apply compares the text character by character with what the plug-in registered,
// so its spelling must follow the plug-in's. The table is built on the first call and lives until
// exit, which keeps the pointers from FindMethod valid.
const std::vector<MethodName>& Methods() {
  static const std::vector<MethodName> methods = {
      {"gcc", "Generalized Cross-Correlation", 1,
       "plain cross-correlation of the outer pair; broadband sources in little reverberation"},
      {"scot", "Smoothed Coherence Transform", 2,
       "cross-correlation whitened by both auto-spectra; coloured sources"},
      {"phat", "Phase Transorm", 4, "phase only; sharp peaks, robust to reverberation"},
      {"eckart", "Eckart Filter Transorm", 64,
       "weights by learnt signal-to-noise per frequency; steady background noise"},
      {"tde", "Multichannel Time Delay Estimate Based Method", 16,
       "combines the delays of every microphone pair; larger arrays"},
      {"mccc", "Multichannel Cross-Correlation Coefficient", 8,
       "spatial correlation matrix of all microphones; several sources, noise"},
      {"entropy", "Minimum Entropy Method", 32,
       "entropy of the spatial correlation; non-Gaussian sources such as speech"},
  };
  return methods;
}

const MethodName* FindMethod(const std::string& name) {
  for (const MethodName& m : Methods()) {
    if (name == m.name) return &m;
  }
  return nullptr;
}

std::string MethodNameOf(int32_t code) {
  // The table has no "srp" row, so this method can be reported but not chosen with --method.
  if (code == kSrpMethodCode) return "srp";
  for (const MethodName& m : Methods()) {
    if (m.code == code) return m.name;
  }
  return "code " + std::to_string(code);
}

namespace {

// An option that was not given passes. The test is a negated "inside" so that NaN, for which every
// comparison is false, is refused too.
template <typename T>
void CheckRange(const std::optional<T>& value, T low, T high, const std::string& option,
                const std::string& why) {
  if (!value) return;
  if (!(*value >= low && *value <= high)) {
    std::ostringstream text;
    text << option << " " << *value << " is outside " << low << ".." << high << why;
    throw UsageError(text.str());
  }
}

// Clearing the lowest set bit leaves zero only for a power of two: 64 & 63 is 0, but 96 & 95 is
// 64. Zero and negative numbers are excluded first.
bool IsPowerOfTwo(int32_t n) { return n > 0 && (n & (n - 1)) == 0; }

}  // namespace

// Some checks lean on earlier ones: the buffer length has to be valid before it serves as the
// upper limit for --block.
void CheckAnalysisOptions(const AnalysisOptions& o, int32_t channels) {
  // PluginSession::Apply dereferences the result of FindMethod, so an unknown name must be stopped
  // here.
  if (o.method && FindMethod(*o.method) == nullptr) {
    throw UsageError("--method " + *o.method +
                     " is not a method (gcc, scot, phat, eckart, tde, mccc, entropy)");
  }
  if (!o.spacing) throw UsageError("--spacing is required: the microphone spacing in metres");
  // Zero is refused here because the range check below would accept it as its lower limit.
  if (!(*o.spacing > 0.0)) {
    std::ostringstream text;
    text << "--spacing " << *o.spacing
         << " must be positive (metres between neighbouring microphones)";
    throw UsageError(text.str());
  }
  CheckRange(o.spacing, 0.0, 100.0, "--spacing", " metres, the plug-in's range");
  CheckRange(o.mics, 2, 500, "--mics", ", the plug-in's range");
  if (o.mics && *o.mics > channels) {
    throw UsageError("--mics " + std::to_string(*o.mics) + " is more than the recording's " +
                     std::to_string(channels) + " channels");
  }
  if (!o.mics && channels > 500) {
    throw UsageError("the recording has " + std::to_string(channels) +
                     " channels, more than the plug-in's 500: choose --mics 2..500");
  }
  if (!IsPowerOfTwo(o.buffer) || o.buffer < 16 || o.buffer > (1 << 20)) {
    throw UsageError(
        "--buffer " + std::to_string(o.buffer) +
        " must be a power of two from 16 to 1048576 (the plug-in processes nothing otherwise)");
  }
  CheckRange(
      o.block, 16, o.buffer, "--block",
      ", the plug-in's range for a " + std::to_string(o.buffer) + "-sample host buffer (--buffer)");
  // The plug-in would round another length up to a power of two without a word.
  if (o.block && !IsPowerOfTwo(*o.block)) {
    // Finds the largest power of two below the given length. For --block 100 it goes 16, 32, 64
    // and stops, as 128 is not less than 100, so the message offers 64 or 128.
    int32_t below = 16;
    while (below * 2 < *o.block) below *= 2;
    std::string nearest = std::to_string(below);
    if (below * 2 <= o.buffer) nearest += " or " + std::to_string(below * 2);
    throw UsageError("--block " + std::to_string(*o.block) +
                     " is not a power of two (nearest: " + nearest + ")");
  }
  CheckRange(o.sources, 1, kMaxSources, "--sources", ", the plug-in's range");
  CheckRange(o.smoothing, 0.0, 1.0, "--smoothing", ", the plug-in's range");
  CheckRange(o.updateInterval, 1, 200, "--update-interval", ", the plug-in's range");
  // Without --sources the upper limit is 1, so --source 2 on its own is refused; with --sources 3
  // it passes.
  CheckRange(o.source, 1, o.sources.value_or(1), "--source",
             ", the sources reported (--sources " + std::to_string(o.sources.value_or(1)) + ")");
  if (o.layout && *o.layout != "parallel" && *o.layout != "serial") {
    throw UsageError("--layout " + *o.layout + " is not a layout (parallel, serial)");
  }
  if (o.fullScale != 16 && o.fullScale != 32) {
    throw UsageError("--full-scale " + std::to_string(o.fullScale) + " must be 16 or 32 (bits)");
  }
}

}  // namespace bearingscan
