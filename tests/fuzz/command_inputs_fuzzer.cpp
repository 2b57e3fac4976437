// libFuzzer entry for the files the command reads: recordings through its audio reader
// (libsndfile underneath), scene truths and analysis results through the scoring's readers, and
// a truth with results scored against each other. Each input's first byte picks the kind; the
// rest is the file, held in memory and opened by path as the command opens its files. A file is
// either read or refused with the reader's own error (InputError, TableError); any other
// exception, a read that breaks what the reader promises, or a fault the checkers see aborts.
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/results_table.h"
#include "analysis/scoring.h"
#include "analysis/table_text.h"
#include "analysis/truth_track.h"
#include "audio_file.h"
#include "command_errors.h"

namespace {

constexpr size_t kMostFrames = 1 << 16;  // read no further, so that every input stays quick

[[noreturn]] void Broken(const std::string& what) {
  std::fprintf(stderr, "command input broken: %s\n", what.c_str());
  std::abort();
}

// The bytes as a file without a name on disk, opened by its path.
class MemoryFile {
 public:
  MemoryFile(const uint8_t* data, size_t size) : fd_(memfd_create("input", 0)) {
    if (fd_ < 0) Broken("memfd_create failed");
    for (size_t done = 0; done < size;) {
      const ssize_t n = write(fd_, data + done, size - done);
      if (n <= 0) Broken("cannot write the memory file");
      done += static_cast<size_t>(n);
    }
    lseek(fd_, 0, SEEK_SET);
  }
  ~MemoryFile() { close(fd_); }
  std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

 private:
  int fd_;
};

void ReadAudio(const std::string& path) {
  try {
    bearingscan::AudioReader reader(path);
    if (reader.channels() <= 0 || reader.sampleRate() <= 0)
      Broken("a recording opened with " + std::to_string(reader.channels()) + " channels at " +
             std::to_string(reader.sampleRate()) + " Hz");
    std::vector<double> frames;
    size_t total = 0;
    while (total < kMostFrames) {
      const size_t n = reader.Read(4096, frames);
      if (n > 4096) Broken("Read gave more frames than asked for");
      if (frames.size() != 4096 * static_cast<size_t>(reader.channels()))
        Broken("Read left a buffer of the wrong size");
      if (n == 0) break;
      total += n;
    }
    if (reader.frames() >= 0 && total < kMostFrames && total > static_cast<size_t>(reader.frames()))
      Broken("more frames read than the file announces");
    reader.damageAtEnd();
  } catch (const bearingscan::InputError&) {
  }
}

void CheckTruth(const analysis::TruthTrack& truth) {
  if (truth.times.empty() || truth.sources() == 0) Broken("a truth without rows or sources");
  if (truth.active.size() != truth.sources()) Broken("activity for another count of sources");
  for (size_t i = 1; i < truth.times.size(); ++i)
    if (!(truth.times[i] > truth.times[i - 1])) Broken("truth times that do not increase");
  for (size_t s = 0; s < truth.sources(); ++s) {
    if (truth.degrees[s].size() != truth.times.size() ||
        truth.active[s].size() != truth.times.size())
      Broken("a truth column of another length");
    for (double d : truth.degrees[s])
      if (!(d >= -90.0 && d <= 90.0)) Broken("a truth direction outside -90..90");
    const double a = truth.DegreesAt(s, truth.times.front() - 1.0);
    const double b = truth.DegreesAt(s, 0.5 * (truth.times.front() + truth.times.back()));
    if (!(a >= -90.0 && a <= 90.0 && b >= -90.0 && b <= 90.0))
      Broken("an interpolated truth direction outside -90..90");
    truth.SoundsThroughout(s, truth.times.front(), truth.times.back());
  }
}

void CheckResults(const std::vector<analysis::ResultsRecording>& results) {
  if (results.empty()) Broken("results without a recording");
  for (const analysis::ResultsRecording& r : results)
    for (const analysis::ScoredBlock& b : r.blocks)
      if (!(b.length > 0.0) || !std::isfinite(b.start)) Broken("a block without a start or length");
}

bool ReadTruth(const std::string& path, analysis::TruthTrack* truth) {
  try {
    *truth = analysis::ReadTruth(path);
    CheckTruth(*truth);
    return true;
  } catch (const analysis::TableError&) {
    return false;
  }
}

bool ReadResults(const std::string& path, std::vector<analysis::ResultsRecording>* results) {
  try {
    *results = analysis::ReadResults(path);
    CheckResults(*results);
    return true;
  } catch (const analysis::TableError&) {
    return false;
  }
}

// A truth and results: the truth's length in two bytes, the truth, then the results.
void Score(const uint8_t* data, size_t size) {
  if (size < 2) return;
  const size_t split = std::min<size_t>(size - 2, data[0] | size_t{data[1]} << 8);
  const MemoryFile truthFile(data + 2, split), resultsFile(data + 2 + split, size - 2 - split);
  analysis::TruthTrack truth;
  std::vector<analysis::ResultsRecording> results;
  if (!ReadTruth(truthFile.path(), &truth) || !ReadResults(resultsFile.path(), &results)) return;
  for (const analysis::ResultsRecording& r : results) {
    const analysis::Score score = analysis::ScoreBlocks(r.blocks, truth);
    if (score.sources.size() != truth.sources()) Broken("a score for another count of sources");
    if (score.found() > truth.sources()) Broken("more sources found than there are");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t kind = data[0] % 4;
  ++data;
  --size;
  try {
    if (kind == 3) {
      Score(data, size);
      return 0;
    }
    const MemoryFile file(data, size);
    if (kind == 0) ReadAudio(file.path());
    analysis::TruthTrack truth;
    if (kind == 1) ReadTruth(file.path(), &truth);
    std::vector<analysis::ResultsRecording> results;
    if (kind == 2) ReadResults(file.path(), &results);
  } catch (const std::exception& e) {
    Broken(std::string("an unexpected exception: ") + e.what());
  }
  return 0;
}
