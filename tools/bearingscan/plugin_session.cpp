/*
 * Drives the plug-in through a whole analysis. Apply sends the chosen options and reads back what
 * the plug-in made of them; Start reads the settings again, checks the pins against them and
 * resets. Run then pulls host buffers from a FrameSource, has each one processed and appends a row
 * per analysis block through AppendFrame, which also records when each slot first left its
 * start-up value. DirectionOf later uses that record to tell a real direction from a slot that has
 * not reported yet.
 */
#include "plugin_session.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "command_errors.h"

#ifndef BS_PLUGIN_FILE_NAME
#  define BS_PLUGIN_FILE_NAME "Bearingscan.so"
#endif

namespace bearingscan {

// Fills `count` frames whatever is left, so a short last read is padded with zeros, and returns
// just the number of real frames. With 1000 frames held and reads of 600, the calls return 600,
// 400 and then 0. The length is taken from the first channel, so the others must be at least as
// long, and the caller's vectors must outlive this object because they are held by reference.
size_t MemorySource::Read(size_t count, std::vector<double>& interleaved) {
  const size_t total = static_cast<size_t>(frames());
  const size_t n = std::min(count, total - position_);
  const size_t c = channels_.size();
  interleaved.assign(count * c, 0.0);
  for (size_t t = 0; t < n; ++t) {
    for (size_t m = 0; m < c; ++m) interleaved[t * c + m] = channels_[m][position_ + t];
  }
  position_ += n;
  return n;
}

std::string DefaultPluginPath() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  // Without a readable link the bare file name is returned, which leaves finding the library to
  // whatever loads it.
  if (error) return BS_PLUGIN_FILE_NAME;
  return (self.parent_path() / BS_PLUGIN_FILE_NAME).string();
}

PluginSession::PluginSession(const std::string& libraryPath, int32_t sampleRate, int32_t hostBuffer,
                             int32_t fullScaleBits)
    : sampleRate_(sampleRate), hostBuffer_(hostBuffer) {
  // Samples reach the plug-in as its host delivers them: integers at the 16-bit scale, or at
  // the 32-bit scale when the host answers 2 to the sample-scale question.
  fullScale_ = fullScaleBits == 32 ? 2147483648.0 : 32768.0;
  host_ = OpenPluginHost(libraryPath, sampleRate, hostBuffer, fullScaleBits == 32 ? 2 : 0);
}

qvhost::Instance& PluginSession::instance() {
  qvhost::Instance* instance = host_->instance();
  if (instance == nullptr)
    throw InputError("this needs a plug-in library of this system, not a Windows DLL");
  return *instance;
}

namespace {

// The size sent is that of T, so calls name the type explicitly: an int passed for a one-byte
// property would send four bytes.
template <typename T>
void Set(PluginHost& p, int32_t id, T value) {
  p.SetProperty(id, &value, sizeof value);
}

template <typename T>
void Get(PluginHost& p, int32_t id, T* value) {
  p.GetProperty(id, value, sizeof *value);
}

}  // namespace

// An option that was not given is not sent, so the plug-in keeps its own setting for it. The
// options must have passed CheckAnalysisOptions first, since the method lookup below is
// dereferenced without a test.
AppliedSettings PluginSession::Apply(const AnalysisOptions& o, int32_t channels) {
  PluginHost& p = *host_;
  const int32_t mics = o.mics.value_or(channels);
  Set<int32_t>(p, property::kNumMics, mics);
  if (o.layout) Set<uint8_t>(p, property::kLayout, *o.layout == "serial" ? 1 : 0);
  if (o.spacing) Set<double>(p, property::kMicDistance, *o.spacing);
  if (o.method) {
    const MethodName* method = FindMethod(*o.method);
    // The code from the method table is the fallback, kept when no registered option has the
    // method's text.
    int32_t code = method->code;
    // The host chooses an option by its text; its value is what the plug-in registered.
    for (const qvhost::Property& prop : p.properties()) {
      if (prop.id != property::kAlgorithm) continue;
      for (const qvhost::Option& option : prop.options) {
        if (option.text == method->optionText) code = option.value;
      }
    }
    Set<int32_t>(p, property::kAlgorithm, code);
  }
  if (o.sources) Set<int32_t>(p, property::kNumSources, *o.sources);
  if (o.source) Set<int32_t>(p, property::kCurrentSource, *o.source);
  if (o.block) Set<int32_t>(p, property::kBlockLength, *o.block);
  if (o.smoothing) Set<double>(p, property::kSmoothing, *o.smoothing);
  // The two flags are sent only to switch a feature on; false leaves the plug-in's own state
  // alone.
  if (o.preWhitening) Set<uint8_t>(p, property::kPreWhitening, 1);
  if (o.cepstral) Set<uint8_t>(p, property::kCepstral, 1);
  if (o.updateInterval) Set<int32_t>(p, property::kUpdateInterval, *o.updateInterval);

  // The plug-in refuses settings that need more memory or computation than it allows and says
  // why in its direction text; the command refuses them with that reason before any audio.
  const std::string text = p.GetText(property::kDirectionText);
  const std::string warning = "WARNING: ";
  if (text.rfind(warning, 0) == 0) throw UsageError(text.substr(warning.size()));

  const AppliedSettings s = ReadSettings();
  // A different count read back would change how many input pins are filled and which output pin
  // holds the directions, so the run is refused here.
  if (s.numMics != mics) {
    throw InputError("the plug-in did not take " + std::to_string(mics) +
                     " microphones (it reports " + std::to_string(s.numMics) + ")");
  }
  CheckPins(s);
  return s;
}

// The fields start at zero and keep that if the plug-in writes nothing, which CheckPins then
// catches for the block length and the number of sources. Each field's type sets how many bytes
// are requested.
AppliedSettings PluginSession::ReadSettings() {
  PluginHost& p = *host_;
  AppliedSettings s;
  Get(p, property::kNumMics, &s.numMics);
  Get(p, property::kMicDistance, &s.micDistance);
  Get(p, property::kAlgorithm, &s.algorithm);
  Get(p, property::kNumSources, &s.numSources);
  Get(p, property::kBlockLength, &s.blockLength);
  Get(p, property::kSmoothing, &s.smoothing);
  Get(p, property::kPreWhitening, &s.preWhitening);
  Get(p, property::kCepstral, &s.cepstral);
  Get(p, property::kUpdateInterval, &s.updateInterval);
  Get(p, property::kLayout, &s.serial);
  Get(p, property::kCurrentSource, &s.currentSource);
  return s;
}

// Compares the announced pins with the layout that the sample and direction accessors assume. Take
// 4 microphones, a host buffer of 1024 and blocks of 256. Parallel layout needs 4 inputs of 1024
// values and at least 6 outputs, with the directions on pin 4; serial needs one input of 4096
// values and at least 3 outputs, with the directions on pin 1. Either way the direction pin must
// hold 4 blocks of 4 values, 16 in all.
void PluginSession::CheckPins(const AppliedSettings& s) {
  PluginHost& p = *host_;
  // The block length is a divisor just below, and the number of sources later indexes the slot
  // arrays, so both are checked first.
  if (s.blockLength < 1 || s.numSources < 1 || s.numSources > kMaxSources) {
    throw InputError("the plug-in reports a block length of " + std::to_string(s.blockLength) +
                     " and " + std::to_string(s.numSources) + " sources");
  }
  const int32_t frames = hostBuffer_ / s.blockLength;
  const int32_t inputs = s.serial ? 1 : s.numMics;
  const size_t inputValues =
      static_cast<size_t>(hostBuffer_) * static_cast<size_t>(s.serial ? s.numMics : 1);
  const int32_t doaPin = s.serial ? 1 : s.numMics;
  // The counts are tested first, and `ok` short-circuits the later tests, so no pin is fetched
  // that was not announced.
  bool ok = p.inputBufferCount() >= inputs && p.outputBufferCount() >= doaPin + 2;
  for (int32_t i = 0; ok && i < inputs; ++i) ok = p.input(i).size() == inputValues;
  ok = ok && p.output(doaPin).size() == static_cast<size_t>(frames) * 4 &&
       !p.output(doaPin + 1).empty();
  if (!ok) {
    std::ostringstream text;
    text << "the plug-in announced pins that do not fit " << s.numMics << " microphones, "
         << (s.serial ? "serial" : "parallel") << " layout, " << frames << " blocks per buffer";
    throw InputError(text.str());
  }
}

// Reads four values from `slots`, but only the first numSources take part in the comparison. The
// settings in the analysis must therefore be filled in before the first call.
void AppendFrame(Analysis& a, const double* slots) {
  std::array<double, 4> frame;
  std::copy(slots, slots + 4, frame.begin());
  // Reset leaves every reported slot at the plug-in's start-up value.
  const std::array<double, 4> previous =
      a.frames.empty() ? std::array<double, 4>{kStartUpDirection, kStartUpDirection,
                                               kStartUpDirection, kStartUpDirection}
                       : a.frames.back();
  const int64_t block = static_cast<int64_t>(a.frames.size());
  bool changed = false;
  for (size_t j = 0; j < static_cast<size_t>(a.settings.numSources); ++j) {
    // NaN compares unequal to itself, so without the second test a slot that stays NaN would count
    // as changed in every block.
    const bool same = frame[j] == previous[j] || (std::isnan(frame[j]) && std::isnan(previous[j]));
    changed = changed || !same;
    if (a.firstEstimate[j] < 0 && !(frame[j] == kStartUpDirection)) a.firstEstimate[j] = block;
  }
  if (changed && a.firstChanged < 0) a.firstChanged = block;
  a.changedBlocks += changed ? 1 : 0;
  a.frames.push_back(frame);
  a.changed.push_back(changed ? 1 : 0);
}

// Once a slot has left the start-up value, a later 0 is a genuine direction. For a slot holding 0,
// 0, 35, 0 the first estimate is block 2, so blocks 0 and 1 give nothing and block 3 gives 0. The
// block index must lie within the recorded frames.
std::optional<double> DirectionOf(const Analysis& a, size_t block, int32_t slot) {
  const int64_t first = a.firstEstimate[static_cast<size_t>(slot)];
  if (first < 0 || block < static_cast<size_t>(first)) return std::nullopt;
  const double d = a.frames[block][static_cast<size_t>(slot)];
  if (d == kEmptySlot || !std::isfinite(d)) return std::nullopt;
  return d;
}

// Has to run before any buffer is filled or processed, because the pin accessors and
// framesPerBuffer() work from the settings stored here. Settings changed afterwards need another
// Start.
const AppliedSettings& PluginSession::Start() {
  streaming_ = ReadSettings();
  CheckPins(streaming_);
  host_->Reset();
  return streaming_;
}

std::string PluginSession::DirectionText() { return host_->GetText(property::kDirectionText); }

Analysis PluginSession::Run(FrameSource& source, const Progress& progress,
                            const std::function<bool()>& stop) {
  Analysis result;
  result.sampleRate = sampleRate_;
  result.hostBuffer = hostBuffer_;
  result.settings = Start();
  const AppliedSettings& s = result.settings;

  const size_t buffer = static_cast<size_t>(hostBuffer_);
  const size_t channels = static_cast<size_t>(source.channels());
  const size_t blockLength = static_cast<size_t>(s.blockLength);
  const int32_t perBuffer = framesPerBuffer();
  const int64_t total = source.frames();

  std::vector<double> interleaved;
  // A negative total means the length is unknown, and the loop then runs until a read returns
  // nothing or comes up short.
  while (total < 0 || result.framesRead < total) {
    const size_t got = source.Read(buffer, interleaved);
    if (got == 0) break;
    // Frames are stepped by the source's channel count, not the microphone count, so with fewer
    // microphones than channels the first ones are used. The source must have at least as many
    // channels as the plug-in has microphones.
    const double* doa = ProcessBuffer(
        [&](int32_t m, size_t t) { return interleaved[t * channels + static_cast<size_t>(m)]; });
    // Only blocks lying wholly within what was read get a row.
    const int32_t whole =
        static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(perBuffer), got / blockLength));
    for (int32_t g = 0; g < whole; ++g) AppendFrame(result, doa + 4 * g);
    result.sourceDirection.push_back(SourceDirection());
    result.framesRead += static_cast<int64_t>(got);
    if (progress)
      progress(total < 0 ? result.framesRead : std::min(result.framesRead, total), total);
    // Tested before the stop request, so a source that ends with a short read is not marked as
    // stopped.
    if (got < buffer) break;  // the end of a stream
    if (stop && stop()) {
      result.stopped = true;
      break;
    }
  }
  result.directionText = DirectionText();
  return result;
}

}  // namespace bearingscan
