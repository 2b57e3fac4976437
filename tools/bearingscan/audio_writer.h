#pragma once
// Writing a multichannel recording a chunk at a time through libsndfile, in the format its
// file name's extension names (WAV, FLAC, AIFF, CAF, W64, RF64, Ogg, ...), so that a recording of
// any length needs no more memory than a chunk. Everything that can be checked before the first
// sample is checked up front: the format, the sample format, and whether the format can hold a
// file of that size.

#include <cstdint>
#include <optional>
#include <string>

#include "safe_output.h"

struct sf_private_tag;

namespace bearingscan {

struct OutputFormat {
  int format = 0;               // libsndfile's major format | subtype
  std::string name;             // "WAV", "RF64", "FLAC", ...
  std::string sampleName;       // "32-bit float", "24-bit integer", ...
  bool switchedToRf64 = false;  // a .wav too large for WAV's 4 GB, written as RF64
};

// The format for `path` from its extension and the optional sample format (float, double, 16,
// 24 or 32; by default float where the format has it, else the widest integer it has). Throws
// UsageError naming -o or --sample-format when the file cannot be written as asked, or when a
// recording of this many frames is larger than the format can hold.
OutputFormat ChooseOutputFormat(const std::string& path, const std::optional<std::string>& sample,
                                int32_t channels, int32_t sampleRate, int64_t frames);

// Bytes of samples a recording takes in that format (0 for a compressed one).
uint64_t SampleBytes(const OutputFormat& format, int32_t channels, int64_t frames);

class AudioWriter {
 public:
  // Opens the temporary file of `output` for writing; throws UsageError naming -o when
  // libsndfile refuses the format, channel count or rate, InputError when the file cannot be
  // created.
  AudioWriter(const SafeOutput& output, const OutputFormat& format, int32_t channels,
              int32_t sampleRate, const std::string& comment);
  ~AudioWriter();
  AudioWriter(const AudioWriter&) = delete;
  AudioWriter& operator=(const AudioWriter&) = delete;

  // Writes `frames` interleaved frames; throws InputError naming the file when that fails.
  void Write(const double* interleaved, int64_t frames);
  // Finishes the file; throws InputError when that fails.
  void Close();

 private:
  std::string target_;
  sf_private_tag* file_ = nullptr;
};

}  // namespace bearingscan
