#pragma once
// The command as the plug-in's host: it loads the plug-in library through qvhost, creates one
// effect object, answers its questions (buffer length, sampling rate, sample scale), applies
// the user's settings through SetProperty, then hands it the recording one host buffer at a
// time at integer full scale and collects the output frames from the DOA pin.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plugin_host.h"
#include "plugin_settings.h"
#include "qvhost/qvhost.h"

namespace bearingscan {

// Frames of samples at full scale 1.0, interleaved; Read returns how many it wrote (0: end).
class FrameSource {
 public:
  virtual ~FrameSource() = default;
  virtual int32_t channels() const = 0;
  virtual int64_t frames() const = 0;  // -1 when not known in advance (a stream)
  virtual size_t Read(size_t count, std::vector<double>& interleaved) = 0;
};

// A scene held in memory, channels[m][t].
class MemorySource : public FrameSource {
 public:
  explicit MemorySource(const std::vector<std::vector<double>>& channels) : channels_(channels) {}
  int32_t channels() const override { return static_cast<int32_t>(channels_.size()); }
  int64_t frames() const override {
    return channels_.empty() ? 0 : static_cast<int64_t>(channels_[0].size());
  }
  size_t Read(size_t count, std::vector<double>& interleaved) override;

 private:
  const std::vector<std::vector<double>>& channels_;
  size_t position_ = 0;
};

// The settings as the plug-in applied them, read back with GetProperty.
struct AppliedSettings {
  int32_t numMics = 0;
  double micDistance = 0.0;
  int32_t algorithm = 0;
  int32_t numSources = 0;
  int32_t blockLength = 0;
  double smoothing = 0.0;
  uint8_t preWhitening = 0;
  uint8_t cepstral = 0;
  int32_t updateInterval = 0;
  uint8_t serial = 0;
  int32_t currentSource = 0;
};

// What the plug-in reported, block by block. Its direction slots hold a start-up value (0) until
// its first estimate: a slot has no direction before the first block in which it differs from
// that value (so no row before the first block that changed the directions has one).
struct Analysis {
  int32_t sampleRate = 0;
  int32_t hostBuffer = 0;
  AppliedSettings settings;
  std::vector<std::array<double, 4>> frames;  // one per analysis block; 999 in empty slots
  // Per block: 1 when a reported slot differs from the block before (the first block is
  // compared with the start-up value); a held or inactive block did not change them.
  std::vector<uint8_t> changed;
  int64_t changedBlocks = 0;
  int64_t firstChanged = -1;  // the first block that changed, -1 when none did
  // Per slot, the first block in which it left the start-up value, -1 when it never did.
  std::array<int64_t, 4> firstEstimate{-1, -1, -1, -1};
  std::vector<double> sourceDirection;  // the "Source Direction" pin after each buffer
  std::string directionText;            // the direction text after the last buffer
  int64_t framesRead = 0;               // sample frames read from the source
  bool stopped = false;  // the stop request ended the run before the end of the source
};

// Appends one frame of four slots from the DOA pin: it changed the directions when a reported
// slot differs from the frame before (the first frame is held against the start-up value).
void AppendFrame(Analysis& analysis, const double* slots);

// The direction of a reported slot in a block, or nothing: before the slot's first estimate, in
// a slot the plug-in leaves empty (999), or when it is not a finite number.
std::optional<double> DirectionOf(const Analysis& analysis, size_t block, int32_t slot);

// Called after each host buffer with the frames done so far and the total.
using Progress = std::function<void(int64_t done, int64_t total)>;

class PluginSession {
 public:
  // Loads the library and creates the effect object; throws InputError naming the path. A
  // Windows DLL runs in the Wine bridge (see plugin_host.h).
  PluginSession(const std::string& libraryPath, int32_t sampleRate, int32_t hostBuffer,
                int32_t fullScaleBits);

  // The qvhost instance of a library loaded into this process; throws InputError for a DLL in
  // the Wine bridge.
  qvhost::Instance& instance();
  const qvhost::DefProps& defProps() const { return host_->defProps(); }
  // The registrations the plug-in sent when asked to register its properties.
  const std::vector<qvhost::Property>& properties() const { return host_->properties(); }

  // Applies the options through SetProperty (the microphone count defaulting to `channels`)
  // and reads every setting back.
  AppliedSettings Apply(const AnalysisOptions& options, int32_t channels);
  AppliedSettings ReadSettings();

  // Runs the source through Process, one host buffer at a time, zero-padding the last one, and
  // returns a frame for every analysis block that lies wholly within the source. `stop` is asked
  // after every buffer; when it answers true the run ends there with the blocks done so far.
  Analysis Run(FrameSource& source, const Progress& progress = {},
               const std::function<bool()>& stop = {});

  // Streaming, for input that arrives over time: Start resets the plug-in, reads its settings
  // back and checks its pins; each ProcessBuffer then hands it one host buffer, sample(m, t)
  // giving microphone m's sample t (0 <= t < hostBuffer()) at full scale 1.0, and returns the
  // DOA pin: framesPerBuffer() frames of four directions each, 999 in empty slots.
  const AppliedSettings& Start();
  template <typename SampleAt>
  const double* ProcessBuffer(const SampleAt& sample) {
    const size_t buffer = static_cast<size_t>(hostBuffer_);
    for (int32_t m = 0; m < streaming_.numMics; ++m) {
      double* pin = MicrophoneSamples(m);
      for (size_t t = 0; t < buffer; ++t) pin[t] = sample(m, t) * fullScale_;
    }
    return ProcessPins();
  }
  // The same in two steps, for callers that fill the host's buffers themselves: microphone m's
  // hostBuffer() samples of the next buffer, at the plug-in's scale (full scale 1.0 times
  // fullScale()), then ProcessPins.
  double* MicrophoneSamples(int32_t m) {
    return streaming_.serial
               ? host_->input(0).data() + static_cast<size_t>(m) * static_cast<size_t>(hostBuffer_)
               : host_->input(m).data();
  }
  double fullScale() const { return fullScale_; }
  const double* ProcessPins() {
    host_->Process();
    return host_->output(doaPin()).data();
  }
  int32_t hostBuffer() const { return hostBuffer_; }
  int32_t sampleRate() const { return sampleRate_; }
  int32_t framesPerBuffer() const { return hostBuffer_ / streaming_.blockLength; }
  // The "Source Direction" pin after the last buffer.
  double SourceDirection() { return host_->output(doaPin() + 1)[0]; }
  std::string DirectionText();

 private:
  void CheckPins(const AppliedSettings& s);
  int32_t doaPin() const { return streaming_.serial ? 1 : streaming_.numMics; }

  std::unique_ptr<PluginHost> host_;
  int32_t sampleRate_;
  int32_t hostBuffer_;
  double fullScale_;
  AppliedSettings streaming_;  // the settings Start read back
};

// Where the plug-in library is by default: beside the running executable.
std::string DefaultPluginPath();

}  // namespace bearingscan
