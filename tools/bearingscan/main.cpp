// bearingscan: runs the Bearingscan plug-in over recordings and simulated scenes, through the
// stand-in host, exactly as a host would.

#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include "command_errors.h"
#include "commands.h"
#include "plugin_session.h"
#include "qvhost/qvhost.h"

namespace {

using namespace bearingscan;

// Options whose absence leaves the plug-in's default are bound to plain values and moved into
// their optionals after parsing, when given.
template <typename T>
void TakeIfGiven(const CLI::Option* option, const T& value, std::optional<T>& target) {
  if (option->count() > 0) target = value;
}

std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

int Fail(const std::string& message, int status) {
  std::fprintf(stderr, "bearingscan: %s\n", OneLine(message).c_str());
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "bearingscan: directions of arrival from microphone-array recordings, by the Bearingscan "
      "plug-in"};
  app.require_subcommand(1);

  AnalyzeRequest analyze;
  std::string analyzePlugin = DefaultPluginPath();
  CLI::App* analyzeCommand =
      app.add_subcommand("analyze", "analyse a recording (one direction per source per block)");
  analyzeCommand->add_option("recording", analyze.recording, "the recording (WAV, FLAC, AIFF, ...)")
      ->required();
  struct {
    std::string method, layout;
    int32_t mics = 0, block = 0, sources = 0, updateInterval = 0, source = 0;
    double spacing = 0.0, smoothing = 0.0;
  } given;
  CLI::Option* method = analyzeCommand->add_option(
      "--method", given.method,
      "gcc, scot, phat, eckart, tde, mccc or entropy (default: the plug-in's, gcc)");
  CLI::Option* mics =
      analyzeCommand->add_option("--mics", given.mics, "microphones used (default: every channel)");
  CLI::Option* spacing = analyzeCommand->add_option(
      "--spacing", given.spacing, "metres between neighbouring microphones (required)");
  CLI::Option* block = analyzeCommand->add_option(
      "--block", given.block, "analysis block length in samples (power of two)");
  CLI::Option* sources =
      analyzeCommand->add_option("--sources", given.sources, "number of sources reported, 1 to 4");
  CLI::Option* smoothing = analyzeCommand->add_option("--smoothing", given.smoothing,
                                                      "weight of each new direction, 0 to 1");
  CLI::Option* updateInterval =
      analyzeCommand->add_option("--update-interval", given.updateInterval,
                                 "matrix methods: update every U-th sample, 1 to 200");
  CLI::Option* layout = analyzeCommand->add_option("--layout", given.layout,
                                                   "the plug-in's pins: parallel or serial");
  CLI::Option* source =
      analyzeCommand->add_option("--source", given.source, "the source on the single-value pin");
  analyzeCommand->add_flag("--prewhiten", analyze.options.preWhitening,
                           "pre-whiten the inputs (matrix methods)");
  analyzeCommand->add_flag("--cepstral", analyze.options.cepstral,
                           "cepstral pre-filtering of the outer microphones");
  analyzeCommand->add_option("--buffer", analyze.options.buffer,
                             "host buffer length in samples (default 4096)");
  analyzeCommand->add_option("--full-scale", analyze.options.fullScale,
                             "sample scale in bits, 16 (default) or 32");
  analyzeCommand->add_option("-o,--output", analyze.output,
                             "write the table here (.csv or .json) instead of stdout");
  analyzeCommand->add_option("--plot", analyze.plot, "draw direction against time into this PNG");
  analyzeCommand->add_option("--plugin", analyzePlugin,
                             "the plug-in library (default: beside this program)");

  SimulateRequest simulate;
  CLI::App* simulateCommand =
      app.add_subcommand("simulate", "simulate a recording of plane waves on a linear array");
  simulateCommand->add_option("-o,--output", simulate.output, "the recording to write (.wav)")
      ->required();
  simulateCommand->add_option("--mics", simulate.mics, "microphones (default 4)");
  simulateCommand->add_option("--spacing", simulate.spacing,
                              "metres between neighbouring microphones (required)");
  simulateCommand->add_option("--rate", simulate.rate, "sampling rate in Hz (default 48000)");
  simulateCommand->add_option("--seconds", simulate.seconds, "duration (default 4)");
  simulateCommand->add_option("--source", simulate.sources,
                              "ANGLE or ANGLE:ANGLE_END in degrees, one to four times");
  simulateCommand->add_option("--snr", simulate.snrDb,
                              "source over sensor-noise power in dB (default 30)");
  simulateCommand->add_option("--signal", simulate.signal, "noise, speech or tone (default noise)");
  simulateCommand->add_option("--seed", simulate.seed, "random seed (default 1)");

  DemoRequest demo;
  demo.plugin = DefaultPluginPath();
  CLI::App* demoCommand =
      app.add_subcommand("demo", "simulate a two-source scene, analyse it with three methods");
  demoCommand->add_option("--plot", demo.plot, "the picture to write (default demo.png)");
  demoCommand->add_option("--plugin", demo.plugin,
                          "the plug-in library (default: beside this program)");

  InfoRequest info;
  info.plugin = DefaultPluginPath();
  CLI::App* infoCommand = app.add_subcommand("info", "the plug-in's name, properties and pins");
  infoCommand->add_option("--plugin", info.plugin,
                          "the plug-in library (default: beside this program)");
  infoCommand->add_option("--rate", info.rate, "the host's sampling rate (default 48000)");
  infoCommand->add_option("--buffer", info.buffer, "the host's buffer length (default 4096)");

  if (argc >= 2 && argv[1][0] != '-') {
    const std::string name = argv[1];
    if (name != "analyze" && name != "simulate" && name != "demo" && name != "info") {
      return Fail(
          "unknown command '" + name + "' (analyze, simulate, demo or info; --help for more)",
          kExitUsage);
    }
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e);  // --help
    return Fail(e.what(), kExitUsage);
  }

  try {
    if (analyzeCommand->parsed()) {
      AnalysisOptions& o = analyze.options;
      TakeIfGiven(method, given.method, o.method);
      TakeIfGiven(mics, given.mics, o.mics);
      TakeIfGiven(spacing, given.spacing, o.spacing);
      TakeIfGiven(block, given.block, o.block);
      TakeIfGiven(sources, given.sources, o.sources);
      TakeIfGiven(smoothing, given.smoothing, o.smoothing);
      TakeIfGiven(updateInterval, given.updateInterval, o.updateInterval);
      TakeIfGiven(layout, given.layout, o.layout);
      TakeIfGiven(source, given.source, o.source);
      analyze.plugin = analyzePlugin;
      return RunAnalyze(analyze);
    }
    if (simulateCommand->parsed()) return RunSimulate(simulate);
    if (demoCommand->parsed()) return RunDemo(demo);
    if (infoCommand->parsed()) return RunInfo(info);
  } catch (const UsageError& e) {
    return Fail(e.what(), kExitUsage);
  } catch (const InputError& e) {
    return Fail(e.what(), kExitInput);
  } catch (const qvhost::Error& e) {
    return Fail(e.what(), kExitInput);
  } catch (const std::exception& e) {
    return Fail(std::string("failed: ") + e.what(), kExitInput);
  }
  return Fail("no command given", kExitUsage);
}
