// bearingscan: runs the Bearingscan plug-in over recordings and simulated scenes, through the
// stand-in host, exactly as a host would.

#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>
#include <string>

#include "command_errors.h"
#include "commands.h"
#include "plugin_session.h"
#include "qvhost/qvhost.h"

namespace {

using namespace bearingscan;

// An option whose absence leaves the plug-in's default: bound to a plain value, then moved
// into the optional after parsing when the option was given.
template <typename T>
struct Optional {
  T value{};
  CLI::Option* option = nullptr;
  void Into(std::optional<T>& target) const {
    if (option->count() > 0) target = value;
  }
};

template <typename T>
Optional<T>* AddOptional(CLI::App* app, std::vector<std::unique_ptr<void, void (*)(void*)>>& keep, const std::string& name,
                         const std::string& help) {
  auto* o = new Optional<T>();
  keep.emplace_back(o, [](void* p) { delete static_cast<Optional<T>*>(p); });
  o->option = app->add_option(name, o->value, help);
  return o;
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
  CLI::App app{"bearingscan: directions of arrival from microphone-array recordings, by the Bearingscan plug-in"};
  app.require_subcommand(1);
  std::vector<std::unique_ptr<void, void (*)(void*)>> keep;

  AnalyzeRequest analyze;
  std::string analyzePlugin = DefaultPluginPath();
  CLI::App* analyzeCommand = app.add_subcommand("analyze", "analyse a recording (one direction per source per block)");
  analyzeCommand->add_option("recording", analyze.recording, "the recording (WAV, FLAC, AIFF, ...)")->required();
  auto* method = AddOptional<std::string>(analyzeCommand, keep, "--method",
                                          "gcc, scot, phat, eckart, tde, mccc or entropy (default: the plug-in's, gcc)");
  auto* mics = AddOptional<int32_t>(analyzeCommand, keep, "--mics", "microphones used (default: every channel)");
  auto* spacing = AddOptional<double>(analyzeCommand, keep, "--spacing", "metres between neighbouring microphones (required)");
  auto* block = AddOptional<int32_t>(analyzeCommand, keep, "--block", "analysis block length in samples (power of two)");
  auto* sources = AddOptional<int32_t>(analyzeCommand, keep, "--sources", "number of sources reported, 1 to 4");
  auto* smoothing = AddOptional<double>(analyzeCommand, keep, "--smoothing", "weight of each new direction, 0 to 1");
  auto* updateInterval =
      AddOptional<int32_t>(analyzeCommand, keep, "--update-interval", "matrix methods: update every U-th sample, 1 to 200");
  auto* layout = AddOptional<std::string>(analyzeCommand, keep, "--layout", "the plug-in's pins: parallel or serial");
  auto* source = AddOptional<int32_t>(analyzeCommand, keep, "--source", "the source on the single-value pin");
  analyzeCommand->add_flag("--prewhiten", analyze.options.preWhitening, "pre-whiten the inputs (matrix methods)");
  analyzeCommand->add_flag("--cepstral", analyze.options.cepstral, "cepstral pre-filtering of the outer microphones");
  analyzeCommand->add_option("--buffer", analyze.options.buffer, "host buffer length in samples (default 4096)");
  analyzeCommand->add_option("--full-scale", analyze.options.fullScale, "sample scale in bits, 16 (default) or 32");
  analyzeCommand->add_option("-o,--output", analyze.output, "write the table here (.csv or .json) instead of stdout");
  analyzeCommand->add_option("--plot", analyze.plot, "draw direction against time into this PNG");
  analyzeCommand->add_option("--plugin", analyzePlugin, "the plug-in library (default: beside this program)");

  SimulateRequest simulate;
  CLI::App* simulateCommand = app.add_subcommand("simulate", "simulate a recording of plane waves on a linear array");
  simulateCommand->add_option("-o,--output", simulate.output, "the recording to write (.wav)")->required();
  simulateCommand->add_option("--mics", simulate.mics, "microphones (default 4)");
  simulateCommand->add_option("--spacing", simulate.spacing, "metres between neighbouring microphones (required)");
  simulateCommand->add_option("--rate", simulate.rate, "sampling rate in Hz (default 48000)");
  simulateCommand->add_option("--seconds", simulate.seconds, "duration (default 4)");
  simulateCommand->add_option("--source", simulate.sources, "ANGLE or ANGLE:ANGLE_END in degrees, one to four times");
  simulateCommand->add_option("--snr", simulate.snrDb, "source over sensor-noise power in dB (default 30)");
  simulateCommand->add_option("--signal", simulate.signal, "noise, speech or tone (default noise)");
  simulateCommand->add_option("--seed", simulate.seed, "random seed (default 1)");

  DemoRequest demo;
  demo.plugin = DefaultPluginPath();
  CLI::App* demoCommand = app.add_subcommand("demo", "simulate a two-source scene, analyse it with three methods");
  demoCommand->add_option("--plot", demo.plot, "the picture to write (default demo.png)");
  demoCommand->add_option("--plugin", demo.plugin, "the plug-in library (default: beside this program)");

  InfoRequest info;
  info.plugin = DefaultPluginPath();
  CLI::App* infoCommand = app.add_subcommand("info", "the plug-in's name, properties and pins");
  infoCommand->add_option("--plugin", info.plugin, "the plug-in library (default: beside this program)");
  infoCommand->add_option("--rate", info.rate, "the host's sampling rate (default 48000)");
  infoCommand->add_option("--buffer", info.buffer, "the host's buffer length (default 4096)");

  if (argc >= 2 && argv[1][0] != '-') {
    const std::string name = argv[1];
    if (name != "analyze" && name != "simulate" && name != "demo" && name != "info") {
      return Fail("unknown command '" + name + "' (analyze, simulate, demo or info; --help for more)", kExitUsage);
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
      method->Into(o.method);
      mics->Into(o.mics);
      spacing->Into(o.spacing);
      block->Into(o.block);
      sources->Into(o.sources);
      smoothing->Into(o.smoothing);
      updateInterval->Into(o.updateInterval);
      layout->Into(o.layout);
      source->Into(o.source);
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
