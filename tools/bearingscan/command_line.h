#pragma once
// Each subcommand adds itself to the command line in its own file: its options, bound to a
// request of its own, and the call that runs it once the line is parsed. main only lists them.

#include <CLI/CLI.hpp>

#include <functional>

#include "plugin_settings.h"

namespace bearingscan {

struct Subcommand {
  CLI::App* command = nullptr;
  std::function<int()> run;  // returns the exit status; throws UsageError or InputError
};

Subcommand AddAnalyzeCommand(CLI::App& app);
Subcommand AddSimulateCommand(CLI::App& app);
Subcommand AddScoreCommand(CLI::App& app);
Subcommand AddDemoCommand(CLI::App& app);
Subcommand AddInfoCommand(CLI::App& app);
Subcommand AddLiveCommand(CLI::App& app);

// The options that set the plug-in, shared by every command that runs it over audio: --spacing,
// --method, --mics, --block, --sources, --smoothing, --update-interval, --layout, --source,
// --prewhiten, --cepstral, --buffer and --full-scale.
void AddPluginOptions(CLI::App& command, AnalysisOptions& options);

// What the directions mean, for the help of every command that reports them.
inline constexpr const char* kDirectionConvention =
    "Directions are in degrees from -90 to +90: 0 at broadside, positive when the sound reaches "
    "microphone 0 (the first channel) first. The plug-in takes sound to travel at 343.7 m/s.\n";

}  // namespace bearingscan
