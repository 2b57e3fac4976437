#pragma once
// Reading and writing multichannel recordings through libsndfile: any format it reads (WAV,
// FLAC, AIFF, ...; integer or float samples), samples as doubles at full scale 1.0.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct sf_private_tag;

namespace bearingscan {

// A recording opened for reading frame by frame. "-" reads standard input.
class AudioReader {
 public:
  // Throws InputError naming the path when it is missing or not audio libsndfile can read.
  explicit AudioReader(const std::string& path);
  ~AudioReader();
  AudioReader(const AudioReader&) = delete;
  AudioReader& operator=(const AudioReader&) = delete;

  // How the recording is named in messages: its path in quotes, or "standard input".
  const std::string& name() const { return name_; }
  const std::string& path() const { return path_; }
  int32_t channels() const { return channels_; }
  int32_t sampleRate() const { return sampleRate_; }
  // The frames the file holds, -1 when unknown (a stream).
  int64_t frames() const { return frames_; }
  // The file's comment, "" when it has none.
  const std::string& comment() const { return comment_; }

  // Reads up to `count` frames, interleaved, into out (resized to count x channels, zero past
  // what was read); returns the number read, 0 at the end. Throws InputError when the file
  // cannot be read further.
  size_t Read(size_t count, std::vector<double>& out);

  // What is wrong with the file, one line each: a lossy encoding, a header that does not match
  // the length of the file (known when it is opened).
  const std::vector<std::string>& damageAtOpen() const { return damageAtOpen_; }
  // Fewer frames than the header announces (known once the reading reached the end).
  std::vector<std::string> damageAtEnd() const;

 private:
  std::string path_;
  std::string name_;
  sf_private_tag* file_ = nullptr;
  int32_t channels_ = 0;
  int32_t sampleRate_ = 0;
  int64_t frames_ = 0;
  int64_t framesRead_ = 0;
  bool atEnd_ = false;
  std::string comment_;
  std::vector<std::string> damageAtOpen_;
};

}  // namespace bearingscan
