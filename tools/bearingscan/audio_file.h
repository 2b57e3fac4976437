#pragma once
// Reading and writing multichannel recordings through libsndfile: any format it reads (WAV,
// FLAC, AIFF, ...; integer or float samples), samples as doubles at full scale 1.0.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct sf_private_tag;

namespace bearingscan {

// A recording opened for reading frame by frame.
class AudioReader {
 public:
  // Throws InputError naming the path when it is missing or not audio libsndfile can read.
  explicit AudioReader(const std::string& path);
  ~AudioReader();
  AudioReader(const AudioReader&) = delete;
  AudioReader& operator=(const AudioReader&) = delete;

  int32_t channels() const { return channels_; }
  int32_t sampleRate() const { return sampleRate_; }
  int64_t frames() const { return frames_; }
  // The file's comment, "" when it has none.
  const std::string& comment() const { return comment_; }

  // Reads up to `count` frames, interleaved, into out (resized to count x channels); returns the
  // number read, 0 at the end. Throws InputError when the file cannot be read further.
  size_t Read(size_t count, std::vector<double>& out);

 private:
  std::string path_;
  sf_private_tag* file_ = nullptr;
  int32_t channels_ = 0;
  int32_t sampleRate_ = 0;
  int64_t frames_ = 0;
  std::string comment_;
};

// Writes channels[m][t] as a 32-bit float WAV file, with an optional comment in its metadata,
// through a temporary file so that a failure leaves nothing behind. Throws InputError.
void WriteWav(const std::string& path, const std::vector<std::vector<double>>& channels,
              int32_t sampleRate, const std::string& comment);

}  // namespace bearingscan
