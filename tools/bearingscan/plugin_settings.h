#pragma once
// The plug-in's settings as the command's options name them: property identifiers, the
// methods by short name, the limits the plug-in applies, and the check of a user's choices
// against them (the plug-in would limit a value silently; the command tells the user).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bearingscan {

// Property identifiers of the plug-in.
namespace property {
inline constexpr int32_t kNumMics = 0;
inline constexpr int32_t kLayout = 2;       // boolean: 1 serial, 0 parallel
inline constexpr int32_t kMicDistance = 3;  // double, metres
inline constexpr int32_t kAlgorithm = 4;
inline constexpr int32_t kCepstral = 5;   // boolean
inline constexpr int32_t kSmoothing = 6;  // double
inline constexpr int32_t kNumSources = 8;
inline constexpr int32_t kBlockLength = 9;
inline constexpr int32_t kDirectionText = 10;   // text, read only
inline constexpr int32_t kUpdateInterval = 11;  // not registered, but settable
inline constexpr int32_t kPreWhitening = 12;    // boolean
inline constexpr int32_t kCurrentSource = 13;
}  // namespace property

// The value the plug-in writes into an empty source slot.
inline constexpr double kEmptySlot = 999.0;
// The value of every reported slot after Reset, before a block has changed it.
inline constexpr double kStartUpDirection = 0.0;
inline constexpr int32_t kMaxSources = 4;
// The sampling rates the command supports, for recordings it analyses and scenes it simulates.
inline constexpr int32_t kMinSampleRate = 1000;
inline constexpr int32_t kMaxSampleRate = 768000;

struct MethodName {
  const char* name;        // the option's value
  const char* optionText;  // the plug-in's text for it in "Tracking Algorithm"
  int32_t code;            // its code
  const char* goodFor;     // one line for the help
};
const std::vector<MethodName>& Methods();
// The method with this short name, or null.
const MethodName* FindMethod(const std::string& name);
// The short name of a method code, "code N" when the code is none of them.
std::string MethodNameOf(int32_t code);

// Not a code of the plug-in: the method of an analysis that the srp method of analysis/ made.
inline constexpr int32_t kSrpMethodCode = -1;

// What the user asked for; an empty optional leaves the plug-in's default.
struct AnalysisOptions {
  std::optional<std::string> method;
  std::optional<int32_t> mics;
  std::optional<double> spacing;
  std::optional<int32_t> block;
  std::optional<int32_t> sources;
  std::optional<double> smoothing;
  bool preWhitening = false;
  bool cepstral = false;
  std::optional<int32_t> updateInterval;
  std::optional<std::string> layout;
  int32_t buffer = 4096;
  std::optional<int32_t> source;
  int32_t fullScale = 16;
};

// Checks the options against the plug-in's limits and the recording's channel count; throws
// UsageError with one line naming the option and the range.
void CheckAnalysisOptions(const AnalysisOptions& options, int32_t channels);

}  // namespace bearingscan
