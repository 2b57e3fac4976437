/*
 * Turns an output path, an optional sample format and the recording's shape into a libsndfile
 * format, then writes interleaved doubles to a file in that format. ChooseOutputFormat does the
 * deciding without opening a file: it looks the extension up in libsndfile's own list, tests
 * sample formats against it and compares the size of the samples with what the container can
 * count. Its result goes to the AudioWriter constructor, followed by Write for each chunk and one
 * Close. Samples go to the SafeOutput's temporary path, while error messages name the target.
 */
#include "audio_writer.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <cctype>
#include <filesystem>
#include <vector>

#include "command_errors.h"

namespace bearingscan {
namespace {

struct SampleFormat {
  const char* option;
  int subtype;
  const char* name;
  int bytes;
};

// ChooseOutputFormat picks its defaults from this table by position: 0, 3 and 2, which are float,
// 24-bit and 16-bit. Reordering the rows changes what is written when no sample format is given.
const SampleFormat kSampleFormats[] = {
    {"float", SF_FORMAT_FLOAT, "32-bit float", 4}, {"double", SF_FORMAT_DOUBLE, "64-bit float", 8},
    {"16", SF_FORMAT_PCM_16, "16-bit integer", 2}, {"24", SF_FORMAT_PCM_24, "24-bit integer", 3},
    {"32", SF_FORMAT_PCM_32, "32-bit integer", 4},
};

// Lossy or compressed sample formats, tried by default after the plain ones.
const SampleFormat kCompressed[] = {{"vorbis", SF_FORMAT_VORBIS, "Vorbis", 0},
                                    {"opus", SF_FORMAT_OPUS, "Opus", 0}};

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The major formats libsndfile writes, by file name extension.
std::optional<SF_FORMAT_INFO> MajorFormatFor(const std::string& extension) {
  // The loop below compares against the single extension libsndfile lists per major format, so the
  // other common spellings are mapped to it first.
  const std::string wanted = extension == "aif" ? "aiff" : extension == "ogg" ? "oga" : extension;
  int count = 0;
  sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof(count));
  for (int i = 0; i < count; ++i) {
    SF_FORMAT_INFO info{};
    // The command takes an index in this field and overwrites it with the major format's code.
    info.format = i;
    sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &info, sizeof(info));
    if (info.extension != nullptr && Lower(info.extension) == wanted) return info;
  }
  return std::nullopt;
}

// Asks libsndfile whether container, subtype, channel count and rate go together, without touching
// a file.
bool Writable(int format, int32_t channels, int32_t rate) {
  SF_INFO info{};
  info.format = format;
  info.channels = channels;
  info.samplerate = rate;
  return sf_format_check(&info) == SF_TRUE;
}

// Formats whose sizes are 64-bit (or that have no size fields that could overflow).
bool HoldsLargeFiles(int major) {
  return major == SF_FORMAT_W64 || major == SF_FORMAT_RF64 || major == SF_FORMAT_CAF ||
         major == SF_FORMAT_FLAC || major == SF_FORMAT_OGG;
}

std::string Gigabytes(uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.1f GB", static_cast<double>(bytes) / 1e9);
  return text;
}

}  // namespace

// Only the uncompressed subtypes have a fixed size: 48000 frames of 2 channels at 24 bits take
// 48000 x 2 x 3 = 288000 bytes. The count must not be negative, since the cast to unsigned would
// make it enormous.
uint64_t SampleBytes(const OutputFormat& format, int32_t channels, int64_t frames) {
  for (const SampleFormat& s : kSampleFormats) {
    if ((format.format & SF_FORMAT_SUBMASK) == s.subtype)
      return static_cast<uint64_t>(frames) * static_cast<uint64_t>(channels) *
             static_cast<uint64_t>(s.bytes);
  }
  return 0;
}

OutputFormat ChooseOutputFormat(const std::string& path, const std::optional<std::string>& sample,
                                int32_t channels, int32_t sampleRate, int64_t frames) {
  const std::string extension = Lower(std::filesystem::path(path).extension().string());
  // A path without an extension gives "" and one ending in a dot gives ".", so both are turned
  // away before substr.
  const std::optional<SF_FORMAT_INFO> major =
      extension.size() > 1 ? MajorFormatFor(extension.substr(1)) : std::nullopt;
  if (!major) {
    throw UsageError("-o " + path +
                     ": the extension names no audio format (.wav, .flac, .aiff, .caf, .w64, "
                     ".rf64, .ogg, ...)");
  }
  OutputFormat chosen;
  chosen.name = major->name;
  const int majorFormat = major->format;
  if (sample) {
    const SampleFormat* found = nullptr;
    // The match is exact, so "Float" is refused although extensions may be in either case.
    for (const SampleFormat& s : kSampleFormats) found = *sample == s.option ? &s : found;
    if (found == nullptr) {
      throw UsageError("--sample-format " + *sample +
                       " is not a sample format (float, double, 16, 24 or 32)");
    }
    if (!Writable(majorFormat | found->subtype, channels, sampleRate)) {
      throw UsageError("--sample-format " + *sample + ": " + major->name + " files cannot hold " +
                       found->name + " samples of " + std::to_string(channels) + " channels at " +
                       std::to_string(sampleRate) + " Hz");
    }
    chosen.format = majorFormat | found->subtype;
    chosen.sampleName = found->name;
  } else {
    // Float where the format has it, else the widest integer, then a compressed one.
    for (const SampleFormat* s : {&kSampleFormats[0], &kSampleFormats[3], &kSampleFormats[2]}) {
      // A format of 0 means nothing has been chosen yet, so the first candidate that fits wins and
      // the later ones are skipped.
      if (chosen.format == 0 && Writable(majorFormat | s->subtype, channels, sampleRate)) {
        chosen.format = majorFormat | s->subtype;
        chosen.sampleName = s->name;
      }
    }
    for (const SampleFormat& s : kCompressed) {
      if (chosen.format == 0 && Writable(majorFormat | s.subtype, channels, sampleRate)) {
        chosen.format = majorFormat | s.subtype;
        chosen.sampleName = s.name;
      }
    }
    if (chosen.format == 0) {
      throw UsageError("-o " + path + ": " + major->name + " files cannot hold " +
                       std::to_string(channels) + " channels at " + std::to_string(sampleRate) +
                       " Hz");
    }
  }

  // WAV and AIFF count their bytes in 32 bits: a larger WAV becomes RF64, the others are refused.
  const uint64_t bytes = SampleBytes(chosen, channels, frames);
  // Leaves 4096 bytes of the 32-bit range for headers. Eight channels of float at 48000 Hz take
  // 1536000 bytes a second, so 46 minutes stay WAV and 47 become RF64.
  const uint64_t limit = 0xFFFFFFFFull - 4096;
  if (bytes > limit && !HoldsLargeFiles(majorFormat)) {
    if (majorFormat == SF_FORMAT_WAV) {
      chosen.format = SF_FORMAT_RF64 | (chosen.format & SF_FORMAT_SUBMASK);
      chosen.name = "RF64";
      chosen.switchedToRf64 = true;
    } else {
      throw UsageError("-o " + path + ": " + Gigabytes(bytes) + " of samples is more than " +
                       major->name +
                       " files hold (4 GB); use .wav (written as RF64), .w64, "
                       ".rf64, .caf or .flac");
    }
  }
  return chosen;
}

AudioWriter::AudioWriter(const SafeOutput& output, const OutputFormat& format, int32_t channels,
                         int32_t sampleRate, const std::string& comment)
    : target_(output.target()) {
  SF_INFO info{};
  info.samplerate = sampleRate;
  info.channels = channels;
  info.format = format.format;
  file_ = sf_open(output.temporaryPath().c_str(), SFM_WRITE, &info);
  if (file_ == nullptr) {
    throw UsageError("-o " + target_ + ": cannot write " + format.name + " (" + format.sampleName +
                     ", " + std::to_string(channels) + " channels, " + std::to_string(sampleRate) +
                     " Hz): " + sf_strerror(nullptr));
  }
  // The peak chunk carries the time of writing; without it the same scene gives the same file.
  sf_command(file_, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
  // Samples beyond full scale are held at the limit when converted to integers; otherwise they
  // could wrap round to the opposite sign.
  sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  if (!comment.empty()) sf_set_string(file_, SF_STR_COMMENT, comment.c_str());
}

// Closes the file only if Close has not run, and drops the result, so a failure to finish shows up
// only through Close.
AudioWriter::~AudioWriter() {
  if (file_ != nullptr) sf_close(file_);
}

// The buffer must hold frames x channels values. A short write counts as a failure.
void AudioWriter::Write(const double* interleaved, int64_t frames) {
  if (sf_writef_double(file_, interleaved, frames) != frames)
    throw InputError("cannot write '" + target_ + "': " + sf_strerror(file_));
}

// The member is cleared first so that the destructor does not close the same handle again when
// this throws. No Write may follow.
void AudioWriter::Close() {
  sf_private_tag* file = file_;
  file_ = nullptr;
  if (sf_close(file) != 0) throw InputError("cannot write '" + target_ + "': closing failed");
}

}  // namespace bearingscan
