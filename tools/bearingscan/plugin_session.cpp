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

// The plug-in's block length when it is created; see the constructor.
constexpr int32_t kInitialBlockLength = 1024;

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
  if (error) return BS_PLUGIN_FILE_NAME;
  return (self.parent_path() / BS_PLUGIN_FILE_NAME).string();
}

PluginSession::PluginSession(const std::string& libraryPath, int32_t sampleRate, int32_t hostBuffer,
                             int32_t fullScaleBits)
    : sampleRate_(sampleRate), hostBuffer_(hostBuffer) {
  try {
    library_ = std::make_unique<qvhost::Library>(libraryPath);
  } catch (const qvhost::Error& e) {
    throw InputError("cannot load the plug-in '" + libraryPath + "': " + e.what());
  }
  defProps_ = library_->CallDefProps();

  // Samples reach the plug-in as its host delivers them: integers at the 16-bit scale, or at
  // the 32-bit scale when the host answers 2 to the sample-scale question.
  qvhost::HostAnswers answers;
  answers.sampleRate = sampleRate;
  answers.sampleScale = fullScaleBits == 32 ? 2 : 0;
  fullScale_ = fullScaleBits == 32 ? 2147483648.0 : 32768.0;
  // The plug-in tests whether its block fits the host buffer only when it is created and when
  // the buffer length changes. A host with buffers shorter than the initial block therefore
  // starts at that block length and reports its own length right after, as a change.
  answers.bufferLength = std::max(hostBuffer, kInitialBlockLength);
  instance_ = library_->Create(answers);
  if (instance_ == nullptr)
    throw InputError("the plug-in '" + libraryPath + "' could not create an effect object");

  if (hostBuffer != answers.bufferLength) {
    instance_->answers().bufferLength = hostBuffer;
    instance_->BufferLengthChanged(hostBuffer, 1);
  }
  // The plug-in announces nothing when it is created: the host asks for the formats of the
  // default pins (after the buffer change, so that they have the host's length).
  const int32_t inputs = defProps_.counts[0] > 0 ? defProps_.counts[0] : 0;
  const int32_t outputs = defProps_.counts[1] > 0 ? defProps_.counts[1] : 0;
  instance_->AdoptPinFormats(inputs, outputs);
  instance_->RegisterProperties();
  for (const qvhost::Request& r : instance_->RequestsWithCode(qvhost::code::kAddProperty)) {
    if (r.hasProperty) properties_.push_back(r.property);
  }
}

AppliedSettings PluginSession::Apply(const AnalysisOptions& o, int32_t channels) {
  qvhost::Instance& p = *instance_;
  const int32_t mics = o.mics.value_or(channels);
  p.SetInt(property::kNumMics, mics);
  if (o.layout) p.SetByte(property::kLayout, *o.layout == "serial" ? 1 : 0);
  if (o.spacing) p.SetDouble(property::kMicDistance, *o.spacing);
  if (o.method) {
    const MethodName* method = FindMethod(*o.method);
    int32_t code = method->code;
    // The host chooses an option by its text; its value is what the plug-in registered.
    for (const qvhost::Property& prop : properties_) {
      if (prop.id != property::kAlgorithm) continue;
      for (const qvhost::Option& option : prop.options) {
        if (option.text == method->optionText) code = option.value;
      }
    }
    p.SetInt(property::kAlgorithm, code);
  }
  if (o.sources) p.SetInt(property::kNumSources, *o.sources);
  if (o.source) p.SetInt(property::kCurrentSource, *o.source);
  if (o.block) p.SetInt(property::kBlockLength, *o.block);
  if (o.smoothing) p.SetDouble(property::kSmoothing, *o.smoothing);
  if (o.preWhitening) p.SetByte(property::kPreWhitening, 1);
  if (o.cepstral) p.SetByte(property::kCepstral, 1);
  if (o.updateInterval) p.SetInt(property::kUpdateInterval, *o.updateInterval);

  const AppliedSettings s = ReadSettings();
  if (s.numMics != mics) {
    throw InputError("the plug-in did not take " + std::to_string(mics) +
                     " microphones (it reports " + std::to_string(s.numMics) + ")");
  }
  CheckPins(s);
  return s;
}

AppliedSettings PluginSession::ReadSettings() {
  qvhost::Instance& p = *instance_;
  AppliedSettings s;
  p.GetInt(property::kNumMics, &s.numMics);
  p.GetDouble(property::kMicDistance, &s.micDistance);
  p.GetInt(property::kAlgorithm, &s.algorithm);
  p.GetInt(property::kNumSources, &s.numSources);
  p.GetInt(property::kBlockLength, &s.blockLength);
  p.GetDouble(property::kSmoothing, &s.smoothing);
  p.GetByte(property::kPreWhitening, &s.preWhitening);
  p.GetByte(property::kCepstral, &s.cepstral);
  p.GetInt(property::kUpdateInterval, &s.updateInterval);
  p.GetByte(property::kLayout, &s.serial);
  p.GetInt(property::kCurrentSource, &s.currentSource);
  return s;
}

void PluginSession::CheckPins(const AppliedSettings& s) {
  qvhost::Instance& p = *instance_;
  if (s.blockLength < 1 || s.numSources < 1 || s.numSources > kMaxSources) {
    throw InputError("the plug-in reports a block length of " + std::to_string(s.blockLength) +
                     " and " + std::to_string(s.numSources) + " sources");
  }
  const int32_t frames = hostBuffer_ / s.blockLength;
  const int32_t inputs = s.serial ? 1 : s.numMics;
  const size_t inputValues =
      static_cast<size_t>(hostBuffer_) * static_cast<size_t>(s.serial ? s.numMics : 1);
  const int32_t doaPin = s.serial ? 1 : s.numMics;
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
    const bool same = frame[j] == previous[j] || (std::isnan(frame[j]) && std::isnan(previous[j]));
    changed = changed || !same;
    if (a.firstEstimate[j] < 0 && !(frame[j] == kStartUpDirection)) a.firstEstimate[j] = block;
  }
  if (changed && a.firstChanged < 0) a.firstChanged = block;
  a.changedBlocks += changed ? 1 : 0;
  a.frames.push_back(frame);
  a.changed.push_back(changed ? 1 : 0);
}

std::optional<double> DirectionOf(const Analysis& a, size_t block, int32_t slot) {
  const int64_t first = a.firstEstimate[static_cast<size_t>(slot)];
  if (first < 0 || block < static_cast<size_t>(first)) return std::nullopt;
  const double d = a.frames[block][static_cast<size_t>(slot)];
  if (d == kEmptySlot || !std::isfinite(d)) return std::nullopt;
  return d;
}

const AppliedSettings& PluginSession::Start() {
  streaming_ = ReadSettings();
  CheckPins(streaming_);
  instance_->Reset();
  return streaming_;
}

std::string PluginSession::DirectionText() { return instance_->GetText(property::kDirectionText); }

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
  std::vector<uint8_t> blockNonFinite(static_cast<size_t>(perBuffer));
  double sumOfSquares = 0.0;
  int64_t finiteCount = 0;
  while (total < 0 || result.framesRead < total) {
    const size_t got = source.Read(buffer, interleaved);
    if (got == 0) break;
    std::fill(blockNonFinite.begin(), blockNonFinite.end(), 0);
    const double* doa = ProcessBuffer([&](int32_t m, size_t t) {
      const double x = interleaved[t * channels + static_cast<size_t>(m)];
      if (std::isfinite(x)) {
        sumOfSquares += x * x;
        finiteCount += t < got ? 1 : 0;
      } else {
        ++result.nonFiniteSamples;
        blockNonFinite[std::min(t / blockLength, blockNonFinite.size() - 1)] = 1;
      }
      return x * gain_;
    });
    // Only blocks lying wholly within what was read get a row.
    const int32_t whole =
        static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(perBuffer), got / blockLength));
    for (int32_t g = 0; g < whole; ++g) {
      AppendFrame(result, doa + 4 * g);
      result.nonFiniteBlocks += blockNonFinite[static_cast<size_t>(g)];
    }
    result.sourceDirection.push_back(SourceDirection());
    result.framesRead += static_cast<int64_t>(got);
    if (progress)
      progress(total < 0 ? result.framesRead : std::min(result.framesRead, total), total);
    if (got < buffer) break;  // the end of a stream
    if (stop && stop()) {
      result.stopped = true;
      break;
    }
  }
  result.inputRms =
      finiteCount > 0 ? std::sqrt(sumOfSquares / static_cast<double>(finiteCount)) : 0.0;
  result.directionText = DirectionText();
  return result;
}

}  // namespace bearingscan
