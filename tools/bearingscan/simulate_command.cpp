#include <cmath>
#include <cstdio>
#include <memory>
#include <filesystem>

#include "audio_file.h"
#include "command_errors.h"
#include "command_line.h"
#include "commands.h"
#include "option_values.h"
#include "safe_output.h"
#include "scene_simulator.h"
#include "scene_truth.h"

namespace bearingscan {
namespace {

double ParseAngle(const std::string& text, const std::string& whole) {
  size_t used = 0;
  double value = 0.0;
  try {
    value = std::stod(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used == 0 || used != text.size() || !std::isfinite(value)) {
    throw UsageError("--source " + whole + " is not ANGLE or ANGLE:ANGLE_END in degrees");
  }
  if (value < -90.0 || value > 90.0)
    throw UsageError("--source " + whole + ": angles must lie in -90..90 degrees");
  return value;
}

scenes::SceneSource ParseSource(const std::string& text, scenes::SignalKind signal) {
  const size_t colon = text.find(':');
  const double start = ParseAngle(text.substr(0, colon), text);
  const double end = colon == std::string::npos ? start : ParseAngle(text.substr(colon + 1), text);
  return {start, end, signal};
}

scenes::SignalKind ParseSignal(const std::string& name) {
  if (name == "noise") return scenes::SignalKind::Noise;
  if (name == "speech") return scenes::SignalKind::Speech;
  if (name == "tone") return scenes::SignalKind::Tone;
  throw UsageError("--signal " + name + " is not a signal (noise, speech, tone)");
}

}  // namespace

int RunSimulate(const SimulateRequest& r) {
  if (r.output.empty()) throw UsageError("-o SCENE.wav is required");
  if (std::filesystem::path(r.output).extension() != ".wav")
    throw UsageError("-o " + r.output + " must end in .wav");
  if (r.mics < 2 || r.mics > 500)
    throw UsageError("--mics " + std::to_string(r.mics) +
                     " is outside 2..500, the plug-in's range");
  if (r.spacing == 0.0) throw UsageError("--spacing is required: the microphone spacing in metres");
  if (!(r.spacing > 0.0 && r.spacing <= 100.0)) {
    throw UsageError("--spacing must be positive and at most 100 metres, the plug-in's range");
  }
  if (r.rate < 1000 || r.rate > 768000)
    throw UsageError("--rate " + std::to_string(r.rate) + " is outside 1000..768000 Hz");
  if (!(r.seconds > 0.0 && r.seconds <= 3600.0))
    throw UsageError("--seconds must be above 0 and at most 3600");
  if (r.sources.empty() || r.sources.size() > 4) {
    throw UsageError("--source is needed one to four times (" + std::to_string(r.sources.size()) +
                     " given)");
  }
  if (!std::isfinite(r.snrDb)) throw UsageError("--snr must be a number of decibels");

  scenes::Scene scene;
  scene.mics = r.mics;
  scene.spacing = r.spacing;
  scene.sampleRate = r.rate;
  scene.seconds = r.seconds;
  scene.snrDb = r.snrDb;
  scene.seed = r.seed;
  const scenes::SignalKind signal = ParseSignal(r.signal);
  for (const std::string& s : r.sources) scene.sources.push_back(ParseSource(s, signal));

  // The truth goes beside the recording; it is kept only if the recording is written too.
  const std::string truthPath = TruthPathFor(r.output);
  SafeOutput truth(truthPath);
  truth.WriteText(TruthCsv(TruthOf(scene)));
  const auto channels = scenes::RenderScene(scene);
  WriteWav(r.output, channels, r.rate, SceneComment(scene));
  try {
    truth.Commit();
  } catch (const InputError&) {
    std::remove(r.output.c_str());
    throw;
  }
  std::fprintf(stderr, "bearingscan: wrote %s (%d channels, %d Hz, %g s) and %s\n",
               r.output.c_str(), r.mics, r.rate, r.seconds, truthPath.c_str());
  return 0;
}

}  // namespace bearingscan

namespace bearingscan {

Subcommand AddSimulateCommand(CLI::App& app) {
  auto request = std::make_shared<SimulateRequest>();
  SimulateRequest& r = *request;
  CLI::App* c =
      app.add_subcommand("simulate", "simulate a recording of plane waves on a linear array");
  c->footer(
      "Angles are in degrees from -90 to +90: 0 at broadside, positive when the sound reaches "
      "microphone 0 first. Sound travels at 343.7 m/s, as the plug-in assumes.\n");
  AddTextOption(*c, "-o,--output", r.output,
                "the recording to write (.wav); its truth goes beside it", "FILE")
      ->required();
  AddWholeNumberOption(*c, "--mics", r.mics, "microphones, 2 to 500 (default 4)");
  AddNumberOption(*c, "--spacing", r.spacing,
                  "metres between neighbouring microphones, at most 100 (required)");
  AddWholeNumberOption(*c, "--rate", r.rate, "sampling rate in Hz, 1000 to 768000 (default 48000)");
  AddNumberOption(*c, "--seconds", r.seconds, "duration in seconds, at most 3600 (default 4)");
  c->add_option("--source", r.sources,
                "ANGLE or ANGLE:ANGLE_END in degrees (a sweep), one to four times")
      ->type_name("ANGLE");
  AddNumberOption(*c, "--snr", r.snrDb, "source over sensor-noise power in dB (default 30)");
  AddTextOption(*c, "--signal", r.signal, "noise, speech or tone (default noise)", "NAME");
  AddWholeNumberOption(*c, "--seed", r.seed, "random seed (default 1)");
  return {c, [request] { return RunSimulate(*request); }};
}

}  // namespace bearingscan
