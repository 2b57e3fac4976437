/*
 * Resolves the --signal text to a built-in signal kind or to a function that opens a looping
 * recording. A recording is read through once to check it and measure its power; the resulting
 * gain is then fixed in every stream that the function makes.
 */
#include "source_signal.h"

#include <cmath>
#include <filesystem>
#include <vector>

#include "audio_file.h"
#include "command_errors.h"

namespace bearingscan {
namespace {

// A mono recording played as a source's signal, from its start and again when it ends, at unit
// mean power.
class RecordingStream : public scenes::SignalStream {
 public:
  // The gain must come from RecordingGain for the same path, which also ensures that there are
  // samples to play.
  RecordingStream(const std::string& path, double gain) : path_(path), gain_(gain) {
    reader_ = std::make_unique<AudioReader>(path_);
  }
  void Fill(double* out, size_t n) override {
    size_t done = 0;
    // The reader keeps its position between calls, so successive fills join without a gap. At the
    // end the file is reopened: a recording a b c fills eight places with a b c a b c a b. An
    // empty one would never leave this loop.
    while (done < n) {
      const size_t got = reader_->Read(n - done, buffer_);
      if (got == 0) {
        reader_ = std::make_unique<AudioReader>(path_);
        continue;
      }
      for (size_t i = 0; i < got; ++i) out[done + i] = gain_ * buffer_[i];
      done += got;
    }
  }

 private:
  std::string path_;
  double gain_;
  std::unique_ptr<AudioReader> reader_;
  std::vector<double> buffer_;
};

// Checks a --signal recording and returns the gain that gives it unit mean power.
double RecordingGain(const std::string& path, int32_t rate) {
  AudioReader reader(path);
  if (reader.channels() != 1) {
    throw UsageError("--signal " + path + " has " + std::to_string(reader.channels()) +
                     " channels; a mono recording is needed");
  }
  if (reader.sampleRate() != rate) {
    throw UsageError("--signal " + path + " is at " + std::to_string(reader.sampleRate()) +
                     " Hz, the scene at " + std::to_string(rate) + " Hz (--rate)");
  }
  std::vector<double> chunk;
  double energy = 0.0;
  int64_t count = 0;
  while (const size_t got = reader.Read(65536, chunk)) {
    for (size_t i = 0; i < got; ++i) energy += chunk[i] * chunk[i];
    count += static_cast<int64_t>(got);
  }
  // An empty recording has zero energy too, so this also keeps count from being 0 in the division.
  // Samples of 0.5 and -0.5 have a mean power of 0.25 and give a gain of 2.
  if (!(energy > 0.0)) throw UsageError("--signal " + path + " is silent");
  return 1.0 / std::sqrt(energy / static_cast<double>(count));
}

}  // namespace

SourceSignal SourceSignalFor(const std::string& signal, int32_t rate) {
  SourceSignal s;
  s.name = signal;
  // The built-in names win over files of the same name; a file called noise can still be given as
  // ./noise.
  if (signal == "noise" || signal == "speech" || signal == "tone") {
    s.kind = signal == "speech" ? scenes::SignalKind::Speech
             : signal == "tone" ? scenes::SignalKind::Tone
                                : scenes::SignalKind::Noise;
    return s;
  }
  std::error_code error;
  if (!std::filesystem::is_regular_file(signal, error)) {
    throw UsageError("--signal " + signal +
                     " is not a signal (noise, speech, tone) nor a recording that exists");
  }
  const double gain = RecordingGain(signal, rate);
  // Path and gain are captured by value, as the function outlives this call. Each call opens its
  // own reader, so sources do not share a position.
  s.recording = [signal, gain] { return std::make_unique<RecordingStream>(signal, gain); };
  s.name = std::filesystem::path(signal).filename().string();
  return s;
}

}  // namespace bearingscan
