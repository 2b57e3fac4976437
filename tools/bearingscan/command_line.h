#pragma once
// Each subcommand adds itself to the command line in its own file: its options, bound to a
// request of its own, and the call that runs it once the line is parsed. main only lists them.

#include <CLI/CLI.hpp>

#include <functional>

namespace bearingscan {

struct Subcommand {
  CLI::App* command = nullptr;
  std::function<int()> run;  // returns the exit status; throws UsageError or InputError
};

Subcommand AddAnalyzeCommand(CLI::App& app);
Subcommand AddSimulateCommand(CLI::App& app);
Subcommand AddDemoCommand(CLI::App& app);
Subcommand AddInfoCommand(CLI::App& app);

}  // namespace bearingscan
