#include <cmath>
#include <cstdio>
#include <filesystem>

#include "audio_file.h"
#include "command_errors.h"
#include "commands.h"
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
