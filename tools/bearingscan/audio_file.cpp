#include "audio_file.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "command_errors.h"

namespace bearingscan {

namespace {

// Encodings that drop part of the signal: the phases a direction estimate lives on do not
// survive them intact.
const char* LossyEncodingName(int format) {
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_VORBIS: return "Ogg Vorbis";
    case SF_FORMAT_OPUS: return "Opus";
    case SF_FORMAT_MPEG_LAYER_I:
    case SF_FORMAT_MPEG_LAYER_II:
    case SF_FORMAT_MPEG_LAYER_III: return "MPEG audio";
    case SF_FORMAT_GSM610: return "GSM 6.10";
    case SF_FORMAT_IMA_ADPCM:
    case SF_FORMAT_MS_ADPCM:
    case SF_FORMAT_VOX_ADPCM:
    case SF_FORMAT_G721_32:
    case SF_FORMAT_G723_24:
    case SF_FORMAT_G723_40:
    case SF_FORMAT_NMS_ADPCM_16:
    case SF_FORMAT_NMS_ADPCM_24:
    case SF_FORMAT_NMS_ADPCM_32: return "ADPCM";
    case SF_FORMAT_ULAW: return "u-law";
    case SF_FORMAT_ALAW: return "A-law";
  }
  return nullptr;
}

// libsndfile notes in its log where a header's sizes disagree with the file ("data : 1536000
// (should be 499956)") and then reads what is there.
std::vector<std::string> HeaderMismatches(SNDFILE* file) {
  std::vector<char> log(16384, '\0');
  sf_command(file, SFC_GET_LOG_INFO, log.data(), static_cast<int>(log.size()));
  std::vector<std::string> lines;
  std::string line;
  for (const char* c = log.data(); *c != '\0'; ++c) {
    if (*c != '\n') {
      line += *c;
      continue;
    }
    if (line.find("should be") != std::string::npos) {
      while (!line.empty() && line.front() == ' ') line.erase(0, 1);
      lines.push_back(line);
    }
    line.clear();
  }
  return lines;
}

// One line for the mismatches libsndfile noted, the sample data's own size preferred.
std::string MismatchText(const std::string& name, const std::vector<std::string>& mismatches) {
  std::string chosen = mismatches.front();
  for (const std::string& m : mismatches) {
    if (m.rfind("data", 0) == 0) chosen = m;
  }
  long long announced = 0, held = 0;
  if (std::sscanf(chosen.c_str(), "%*[^:]: %lld (should be %lld)", &announced, &held) == 2) {
    if (announced > held) {
      return name + " is truncated: its header announces " + std::to_string(announced) +
             " bytes of samples, the file holds " + std::to_string(held);
    }
    return name + " does not match its header: it announces " + std::to_string(announced) +
           " bytes, the file holds " + std::to_string(held);
  }
  return name + " does not match its header (" + chosen + ")";
}

}  // namespace

AudioReader::AudioReader(const std::string& path)
    : path_(path), name_(path == "-" ? "standard input" : "'" + path + "'") {
  SF_INFO info{};
  if (path == "-") {
    file_ = sf_open_fd(0, SFM_READ, &info, SF_FALSE);
    if (file_ == nullptr)
      throw InputError("cannot read standard input: " + std::string(sf_strerror(nullptr)));
  } else {
    std::error_code error;
    if (!std::filesystem::exists(path, error))
      throw InputError("cannot read '" + path + "': no such file");
    if (std::filesystem::is_directory(path, error))
      throw InputError("cannot read '" + path + "': it is a directory");
    file_ = sf_open(path.c_str(), SFM_READ, &info);
    if (file_ == nullptr) {
      throw InputError("cannot read '" + path + "': " + sf_strerror(nullptr));
    }
  }
  channels_ = info.channels;
  sampleRate_ = info.samplerate;
  // A stream whose length is not known reports the largest count.
  frames_ = info.frames >= 0 && info.frames < SF_COUNT_MAX ? info.frames : -1;
  if (const char* text = sf_get_string(file_, SF_STR_COMMENT)) comment_ = text;
  if (const char* lossy = LossyEncodingName(info.format)) {
    damageAtOpen_.push_back(name_ + " is " + lossy +
                            ", a lossy encoding: its directions may be off");
  }
  const std::vector<std::string> mismatches = HeaderMismatches(file_);
  if (!mismatches.empty()) damageAtOpen_.push_back(MismatchText(name_, mismatches));
}

AudioReader::~AudioReader() {
  if (file_ != nullptr) sf_close(file_);
}

size_t AudioReader::Read(size_t count, std::vector<double>& out) {
  out.assign(count * static_cast<size_t>(channels_), 0.0);
  const sf_count_t got = sf_readf_double(file_, out.data(), static_cast<sf_count_t>(count));
  if (got < 0 || sf_error(file_) != SF_ERR_NO_ERROR) {
    throw InputError("cannot read " + name_ + ": " + sf_strerror(file_));
  }
  framesRead_ += got;
  if (static_cast<size_t>(got) < count) atEnd_ = true;
  return static_cast<size_t>(got);
}

std::vector<std::string> AudioReader::damageAtEnd() const {
  std::vector<std::string> lines;
  if (atEnd_ && frames_ >= 0 && framesRead_ < frames_) {
    lines.push_back(name_ + " is truncated: it ends after " + std::to_string(framesRead_) +
                    " of the " + std::to_string(frames_) + " frames it announces");
  }
  return lines;
}

}  // namespace bearingscan
