#include "audio_file.h"

#include <fcntl.h>  // tee
#include <poll.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <utility>

#include "command_errors.h"
#include "wav_chunks.h"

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

// How much of a file's start is looked at for damaged chunks before libsndfile opens it.
constexpr size_t kHeadBytes = 65536;

void RefuseDamagedListChunk(const std::string& name, std::string_view head, uint64_t totalSize) {
  const std::string damage = DamagedListChunk(head, totalSize);
  if (!damage.empty())
    throw InputError("cannot read " + name + ": its header is damaged (" + damage + ")");
}

// The first bytes of a file, up to kHeadBytes.
std::string FileHead(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string head(kHeadBytes, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<size_t>(in.gcount()));
  return head;
}

// The first `count` bytes of a pipe, left in it for the reader: tee(2) copies them into a pipe
// of our own. Fewer when the writer closes first; none when the descriptor is not a pipe.
std::string PeekPipe(int fd, size_t count) {
  int copy[2];
  if (pipe(copy) != 0) return "";
  std::string head;
  while (true) {
    const ssize_t n = tee(fd, copy[1], count, 0);
    if (n <= 0) break;
    head.assign(static_cast<size_t>(n), '\0');
    if (read(copy[0], head.data(), head.size()) != n) break;
    if (static_cast<size_t>(n) >= count) break;
    // Not all there yet: wait for more, or for the writer to close.
    pollfd wait{fd, POLLIN, 0};
    if (poll(&wait, 1, -1) < 0 || (wait.revents & POLLHUP) != 0) break;
    usleep(1000);
  }
  close(copy[0]);
  close(copy[1]);
  return head;
}

// The whole of standard input copied into a temporary file that has no name (removed as soon as
// it is made, gone when it is closed); returns its descriptor, at its start.
int SpoolStandardInput() {
  const std::string folder = std::filesystem::temp_directory_path().string();
  std::string pattern = folder + "/bearingscan-stdin-XXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd < 0)
    throw InputError("cannot make a temporary file in " + folder + ": " + std::strerror(errno));
  unlink(pattern.c_str());
  std::vector<char> chunk(1 << 20);
  while (true) {
    const ssize_t n = read(0, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw InputError(std::string("cannot read standard input: ") + std::strerror(errno));
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = write(fd, chunk.data() + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        const std::string why = std::strerror(errno);
        close(fd);
        throw InputError("cannot hold standard input in a temporary file in " + folder + ": " +
                         why);
      }
      done += w;
    }
  }
  lseek(fd, 0, SEEK_SET);
  return fd;
}

// libsndfile reads a WAV file from a pipe as it arrives, but other formats (FLAC, AIFF, CAF, W64,
// RF64, ...) only where it can seek: from a pipe they fail or read misaligned samples. Standard
// input that is not a file is therefore read directly when it holds WAV, and otherwise copied
// into a temporary file first. Returns the descriptor to read and whether it is such a copy.
std::pair<int, bool> StandardInputToRead() {
  struct stat s {};
  if (fstat(0, &s) == 0 && S_ISREG(s.st_mode)) {
    std::string head(kHeadBytes, '\0');
    const ssize_t n = pread(0, head.data(), head.size(), 0);
    head.resize(n > 0 ? static_cast<size_t>(n) : 0);
    RefuseDamagedListChunk("standard input", head, static_cast<uint64_t>(s.st_size));
    return {0, false};
  }
  // A page: a pipe holds at least that much, so the writer can always get this far.
  constexpr size_t kPeekBytes = 4096;
  const std::string head = PeekPipe(0, kPeekBytes);
  if (head.size() >= 12 && head.compare(0, 4, "RIFF") == 0 && head.compare(8, 4, "WAVE") == 0) {
    RefuseDamagedListChunk("standard input", head,
                           head.size() < kPeekBytes ? head.size() : kUnknownSize);
    return {0, false};
  }
  return {SpoolStandardInput(), true};
}

}  // namespace

AudioReader::AudioReader(const std::string& path)
    : path_(path), name_(path == "-" ? "standard input" : "'" + path + "'") {
  SF_INFO info{};
  if (path == "-") {
    const auto [fd, copy] = StandardInputToRead();
    // The copy is closed with the file; standard input stays open.
    file_ = sf_open_fd(fd, SFM_READ, &info, copy ? SF_TRUE : SF_FALSE);
    if (file_ == nullptr && copy) close(fd);
    if (file_ == nullptr)
      throw InputError("cannot read standard input: " + std::string(sf_strerror(nullptr)));
  } else {
    std::error_code error;
    if (!std::filesystem::exists(path, error))
      throw InputError("cannot read '" + path + "': no such file");
    if (std::filesystem::is_directory(path, error))
      throw InputError("cannot read '" + path + "': it is a directory");
    RefuseDamagedListChunk("'" + path + "'", FileHead(path),
                           std::filesystem::file_size(path, error));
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
