#include <cstdio>
#include <filesystem>
#include <iostream>

#include "audio_file.h"
#include "command_errors.h"
#include "commands.h"
#include "direction_plot.h"
#include "direction_table.h"
#include "plugin_session.h"
#include "progress_bar.h"
#include "safe_output.h"
#include "scene_truth.h"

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
  CheckAnalysisOptions(r.options, reader.channels());

  // Both outputs are checked for writability before any work is done.
  std::optional<SafeOutput> output;
  if (!r.output.empty()) output.emplace(r.output);
  if (!r.plot.empty()) SafeOutput probe(r.plot);

  PluginSession session(r.plugin, reader.sampleRate(), r.options.buffer, r.options.fullScale);
  session.Apply(r.options, reader.channels());
  AudioSource source(reader);
  Analysis analysis;
  {
    ProgressBar bar(static_cast<double>(reader.frames()) / reader.sampleRate());
    analysis = session.Run(source, [&](int64_t done, int64_t total) { bar.Update(done, total); });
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

  std::fprintf(
      stderr,
      "bearingscan: %zu blocks analysed, %lld active (direction changed), final directions %s\n",
      analysis.frames.size(), static_cast<long long>(analysis.changedBlocks),
      analysis.directionText.c_str());
  return 0;
}

}  // namespace bearingscan
