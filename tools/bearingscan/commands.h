#pragma once
// The commands. Each returns the exit status; failures throw UsageError or InputError.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plugin_settings.h"
#include "srp_analysis.h"

namespace bearingscan {

struct AnalyzeRequest {
  std::vector<std::string> recordings;  // "-" reads standard input
  AnalysisOptions options;
  double gainDb = 0.0;  // applied to the samples before they reach the plug-in
  bool strict = false;  // damaged input fails instead of being warned about
  bool quiet = false;   // no progress bar, no summary; warnings and errors still shown
  std::string output;   // "" or "-" for standard output
  std::string plot;     // "" for none
  std::string plugin;
  SrpOptions srp;  // with --method srp
  std::string truth;         // "" for none: score the analysis against this truth file
  double skipSeconds = 0.0;  // with truth: blocks starting before this are not scored
};
int RunAnalyze(const AnalyzeRequest& request);

struct SimulateRequest {
  std::string output;
  int32_t mics = 4;
  double spacing = 0.0;  // required: 0 means not given
  int32_t rate = 48000;
  double seconds = 4.0;
  std::vector<std::string> sources;  // "ANGLE[:ANGLE_END][@DISTANCE[,HEIGHT]]"
  double snrDb = 30.0;
  std::optional<double> diffuseSnrDb;
  std::string signal = "noise";  // a signal's name or a mono recording
  bool bursts = false;
  uint32_t seed = 1;
  std::optional<std::string> sampleFormat;
  // The room; without it the scene is free field.
  std::optional<std::string> room;  // "LxWxH" in metres
  std::optional<double> rt60;
  std::optional<std::string> absorption;  // one value or six, walls x0, xL, y0, yW, floor, ceiling
  std::optional<std::string> arrayPosition;  // "X,Y,Z"
  std::optional<double> arrayYaw;
  std::optional<int32_t> maxOrder;
  bool quiet = false;  // no progress bar, no summary
};
int RunSimulate(const SimulateRequest& request);

struct ScoreRequest {
  std::string results;
  std::string truth;
  double skipSeconds = 0.0;  // blocks starting before this are left out
  std::string recording;     // "" unless the table holds several
  bool json = false;
};
int RunScore(const ScoreRequest& request);
// Throws UsageError for a --skip below 0.
void CheckSkip(double skipSeconds);

struct DemoRequest {
  std::string plot = "demo.png";
  std::string plugin;
};
int RunDemo(const DemoRequest& request);

struct InfoRequest {
  std::string plugin;
  int32_t rate = 48000;
  int32_t buffer = 4096;
};
int RunInfo(const InfoRequest& request);

struct LiveRequest {
  AnalysisOptions options;
  std::string ports;    // a JACK port pattern, or
  std::string connect;  // a comma-separated list of JACK output ports
  std::optional<double> seconds;
  std::string display = "auto";  // lines, bars, none or auto
  std::string output;            // "" for none
  std::string plot;              // "" for none
  std::string plugin;
  std::string clientName = "bearingscan";
  SrpOptions srp;  // with --method srp
};
int RunLive(const LiveRequest& request);

}  // namespace bearingscan
