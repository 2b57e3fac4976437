#pragma once
// Runs the built bearingscan command as a user would, capturing its output and exit status,
// in a scratch folder of its own.

#include <string>
#include <vector>

namespace commandtest {

struct Outcome {
  int status = -1;  // the exit status; -1 when the command did not exit normally (a crash)
  std::string out;
  std::string err;
  long peakKilobytes = 0;  // the command's largest resident set, by its own accounting
  // The lines of err.
  std::vector<std::string> errLines() const;
};

// The folder a test works in: created empty, removed afterwards.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Runs the command with these arguments, in the folder.
Outcome RunBearingscan(const std::vector<std::string>& args, const std::string& folder);

// Runs it with `input` on its standard input. When `signal` is not 0, the first `signalAfter`
// bytes are written, the signal is sent (the command has read all but what the pipe holds),
// then the rest is written for as long as the command reads.
Outcome RunBearingscanFed(const std::vector<std::string>& args, const std::string& folder,
                          const std::string& input, size_t signalAfter = 0, int signal = 0);

std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);
std::vector<std::string> Lines(const std::string& text);
std::vector<std::string> SplitCsvRow(const std::string& row);
// The files in a folder, hidden ones included.
std::vector<std::string> FolderEntries(const std::string& folder);

// A 16-bit PCM WAV file of `channels` channels of low-level noise.
void WritePcmWav(const std::string& path, int channels, int rate, int frames);

}  // namespace commandtest
