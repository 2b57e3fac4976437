#include "audio_file.h"

#include <sndfile.h>

#include <algorithm>
#include <filesystem>

#include "command_errors.h"
#include "safe_output.h"

namespace bearingscan {

AudioReader::AudioReader(const std::string& path) : path_(path) {
  std::error_code error;
  if (!std::filesystem::exists(path, error))
    throw InputError("cannot read '" + path + "': no such file");
  if (std::filesystem::is_directory(path, error))
    throw InputError("cannot read '" + path + "': it is a directory");
  SF_INFO info{};
  file_ = sf_open(path.c_str(), SFM_READ, &info);
  if (file_ == nullptr) {
    throw InputError("cannot read '" + path + "': " + sf_strerror(nullptr));
  }
  channels_ = info.channels;
  sampleRate_ = info.samplerate;
  frames_ = info.frames;
  if (const char* text = sf_get_string(file_, SF_STR_COMMENT)) comment_ = text;
}

AudioReader::~AudioReader() {
  if (file_ != nullptr) sf_close(file_);
}

size_t AudioReader::Read(size_t count, std::vector<double>& out) {
  out.assign(count * static_cast<size_t>(channels_), 0.0);
  const sf_count_t got = sf_readf_double(file_, out.data(), static_cast<sf_count_t>(count));
  if (got < 0 || sf_error(file_) != SF_ERR_NO_ERROR) {
    throw InputError("cannot read '" + path_ + "': " + sf_strerror(file_));
  }
  return static_cast<size_t>(got);
}

void WriteWav(const std::string& path, const std::vector<std::vector<double>>& channels,
              int32_t sampleRate, const std::string& comment) {
  SafeOutput output(path);
  SF_INFO info{};
  info.samplerate = sampleRate;
  info.channels = static_cast<int>(channels.size());
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open(output.temporaryPath().c_str(), SFM_WRITE, &info);
  if (file == nullptr) throw InputError("cannot write '" + path + "': " + sf_strerror(nullptr));
  // The peak chunk carries the time of writing; without it the same scene gives the same file.
  sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
  if (!comment.empty()) sf_set_string(file, SF_STR_COMMENT, comment.c_str());

  const size_t frames = channels.empty() ? 0 : channels[0].size();
  const size_t chunk = 4096;
  std::vector<double> interleaved;
  bool ok = true;
  for (size_t start = 0; start < frames && ok; start += chunk) {
    const size_t n = std::min(chunk, frames - start);
    interleaved.resize(n * channels.size());
    for (size_t t = 0; t < n; ++t) {
      for (size_t m = 0; m < channels.size(); ++m)
        interleaved[t * channels.size() + m] = channels[m][start + t];
    }
    ok = sf_writef_double(file, interleaved.data(), static_cast<sf_count_t>(n)) ==
         static_cast<sf_count_t>(n);
  }
  const std::string problem = ok ? "" : sf_strerror(file);
  if (sf_close(file) != 0 && ok) throw InputError("cannot write '" + path + "': closing failed");
  if (!ok) throw InputError("cannot write '" + path + "': " + problem);
  output.Commit();
}

}  // namespace bearingscan
