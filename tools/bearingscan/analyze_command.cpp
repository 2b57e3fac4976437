#include <cstdio>
#include <memory>
#include <filesystem>
#include <iostream>
#include <memory>

#include "audio_file.h"
#include "command_errors.h"
#include "command_line.h"
#include "commands.h"
#include "option_values.h"
#include "direction_plot.h"
#include "direction_table.h"
#include "plugin_session.h"
#include "progress_bar.h"
#include "safe_output.h"
#include "scene_truth.h"
#include "srp_analysis.h"
#include "srp_map_plot.h"

namespace bearingscan {
namespace {

class AudioSource : public FrameSource {
 public:
  explicit AudioSource(AudioReader& reader) : reader_(reader) {}
  int32_t channels() const override { return reader_.channels(); }
  int64_t frames() const override { return reader_.frames(); }
  size_t Read(size_t count, std::vector<double>& interleaved) override {
    return reader_.Read(count, interleaved);
  }

 private:
  AudioReader& reader_;
};

std::string Extension(const std::string& path) {
  return std::filesystem::path(path).extension().string();
}

}  // namespace

int RunAnalyze(const AnalyzeRequest& r) {
  const std::string format = r.output.empty() ? ".csv" : Extension(r.output);
  if (format != ".csv" && format != ".json") {
    throw UsageError("--output " + r.output + " must end in .csv or .json");
  }
  if (!r.plot.empty() && Extension(r.plot) != ".png")
    throw UsageError("--plot " + r.plot + " must end in .png");

  AudioReader reader(r.recording);
  if (reader.channels() < 2) {
    throw InputError("'" + r.recording + "' has " + std::to_string(reader.channels()) +
                     " channel; the plug-in needs at least 2 microphones");
  }
  if (reader.sampleRate() <= 0) throw InputError("'" + r.recording + "' has no sampling rate");
  const bool srp = r.options.method == kSrpMethodName;
  std::optional<analysis::SrpSettings> srpSettings;
  if (srp)
    srpSettings = SrpSettingsFor(r.options, r.srp, reader.channels(), reader.sampleRate());
  else
    CheckAnalysisOptions(r.options, reader.channels());
  if (!r.srp.plotMap.empty() && Extension(r.srp.plotMap) != ".png")
    throw UsageError("--plot-map " + r.srp.plotMap + " must end in .png");

  // Both outputs are checked for writability before any work is done.
  std::optional<SafeOutput> output;
  if (!r.output.empty()) output.emplace(r.output);
  if (!r.plot.empty()) SafeOutput probe(r.plot);
  if (!r.srp.plotMap.empty()) SafeOutput probe(r.srp.plotMap);

  AudioSource source(reader);
  Analysis analysis;
  SrpMapRecord map;
  {
    ProgressBar bar(static_cast<double>(reader.frames()) / reader.sampleRate());
    const Progress progress = [&](int64_t done, int64_t total) { bar.Update(done, total); };
    if (srp) {
      analysis =
          RunSrpAnalysis(source, *srpSettings, progress, r.srp.plotMap.empty() ? nullptr : &map);
    } else {
      PluginSession session(r.plugin, reader.sampleRate(), r.options.buffer, r.options.fullScale);
      session.Apply(r.options, reader.channels());
      analysis = session.Run(source, progress);
    }
  }

  const std::string table = format == ".json" ? DirectionsJson(analysis) : DirectionsCsv(analysis);
  if (output) {
    output->WriteText(table);
    output->Commit();
  } else {
    std::cout << table << std::flush;
    if (!std::cout) throw InputError("cannot write the table to standard output");
  }

  if (!r.plot.empty()) {
    const AppliedSettings& s = analysis.settings;
    const std::string title = "Bearingscan " + MethodNameOf(s.algorithm) + ": " +
                              std::to_string(s.numMics) + " microphones " +
                              FormatDouble(s.micDistance) + " m apart";
    PlotDirections(
        r.plot, title, {PlotSeries{MethodNameOf(s.algorithm), analysis.frames, s.numSources}},
        static_cast<double>(s.blockLength) / analysis.sampleRate, ReadTruthFor(r.recording));
  }

  if (!r.srp.plotMap.empty()) {
    const AppliedSettings& s = analysis.settings;
    PlotSrpMap(r.srp.plotMap,
               "Bearingscan srp map: " + std::to_string(s.numMics) + " microphones " +
                   FormatDouble(s.micDistance) + " m apart",
               map, analysis, ReadTruthFor(r.recording));
  }

  if (srp) std::fprintf(stderr, "bearingscan: %s\n", SrpDescription(*srpSettings).c_str());
  std::fprintf(
      stderr,
      "bearingscan: %zu blocks analysed, %lld active (direction changed), final directions %s\n",
      analysis.frames.size(), static_cast<long long>(analysis.changedBlocks),
      analysis.directionText.c_str());
  return 0;
}

}  // namespace bearingscan

namespace bearingscan {

void AddPluginOptions(CLI::App& command, AnalysisOptions& o) {
  CLI::App* c = &command;
  AddNumberOption(*c, "--spacing", o.spacing,
                  "metres between neighbouring microphones, above 0 and at most 100 (required: a "
                  "wrong spacing gives wrong angles)");
  AddTextOption(*c, "--method", o.method,
                "gcc, scot, phat, eckart, tde, mccc or entropy, the plug-in's (default gcc); "
                "or srp, steered response power over every microphone pair, run from analysis "
                "beside the plug-in (see --average, --band, --grid, --min-separation)",
                "NAME");
  AddWholeNumberOption(
      *c, "--mics", o.mics,
      "microphones used, the first N channels (live: ports), 2 to 500 (default: every channel)");
  AddWholeNumberOption(*c, "--block", o.block,
                       "analysis block length in samples, a power of two from 16 to the host "
                       "buffer (default 1024)");
  AddWholeNumberOption(*c, "--sources", o.sources,
                       "number of sources reported, 1 to 4 (default 1)");
  AddNumberOption(*c, "--smoothing", o.smoothing,
                  "weight of each new direction against the previous one, 0 to 1 (default 0.95; 0 "
                  "keeps the first direction forever)");
  AddWholeNumberOption(*c, "--update-interval", o.updateInterval,
                       "mccc and entropy: update the matrices every U-th sample, 1 to 200 "
                       "(default 1)");
  AddTextOption(*c, "--layout", o.layout,
                "the plug-in's pins: parallel (one per microphone) or serial (one for all) "
                "(default parallel)",
                "NAME");
  AddWholeNumberOption(*c, "--source", o.source,
                       "the source the plug-in puts on its single-value pin, 1 to --sources "
                       "(default 1); the table shows every source whatever it is");
  c->add_flag("--prewhiten", o.preWhitening,
              "pre-whiten the inputs (mccc and entropy; default off)");
  c->add_flag("--cepstral", o.cepstral,
              "cepstral pre-filtering of the outer microphones (default off)");
  AddWholeNumberOption(*c, "--buffer", o.buffer,
                       "host buffer length in samples, a power of two from 16 to 1048576 "
                       "(default 4096)");
  AddWholeNumberOption(*c, "--full-scale", o.fullScale,
                       "sample scale in bits the host delivers: 16 (samples x 32768, default) or "
                       "32 (x 2^31)");
}

Subcommand AddAnalyzeCommand(CLI::App& app) {
  auto request = std::make_shared<AnalyzeRequest>();
  request->plugin = DefaultPluginPath();
  AnalyzeRequest& r = *request;
  CLI::App* c =
      app.add_subcommand("analyze", "analyse a recording (one direction per source per block)");
  c->footer(
      "Directions are in degrees from -90 to +90: 0 at broadside, positive when the sound reaches "
      "microphone 0 (the first channel) first. The plug-in takes sound to travel at 343.7 m/s.\n");
  AddTextOption(*c, "recording", r.recording, "the recording (WAV, FLAC, AIFF, ...)", "FILE")
      ->required();
  AddPluginOptions(*c, r.options);
  AddTextOption(*c, "-o,--output", r.output,
                "write the table to FILE.csv or FILE.json (default: CSV on standard output)",
                "FILE");
  AddTextOption(*c, "--plot", r.plot, "draw direction against time into FILE.png (default none)",
                "FILE");
  AddTextOption(*c, "--plugin", r.plugin,
                "the plug-in library (default: the one beside this program)", "FILE");
  AddSrpOptions(*c, r.srp);
  return {c, [request, c] {
            CheckSrpOptionUse(*c, request->options.method == kSrpMethodName);
            return RunAnalyze(*request);
          }};
}

}  // namespace bearingscan
