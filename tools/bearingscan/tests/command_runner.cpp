/*
 * Starts the built command in a child process and collects its exit status, output and peak
 * memory, with helpers to make input files and take results apart. Both public run functions end
 * in Run, which forks, redirects the child's output to two hidden files in the test's folder,
 * optionally feeds its standard input through a pipe, waits, then reads and deletes the files.
 * Because output goes to files, a command that prints a lot cannot block while the parent is still
 * feeding it.
 */
#include "command_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#ifndef BS_BEARINGSCAN_PATH
#  error "BS_BEARINGSCAN_PATH must name the built command"
#endif

namespace commandtest {

std::vector<std::string> Outcome::errLines() const { return Lines(err); }

ScratchFolder::ScratchFolder() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "bearingscan-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern holds the real path once it succeeds.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch folder");
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  // Passing an error_code keeps a failed removal from throwing out of the destructor.
  std::error_code error;
  std::filesystem::remove_all(path_, error);
}

namespace {

// Writes all of `text` to the descriptor; false when the reader went away.
bool WriteAll(int fd, const char* text, size_t size) {
  while (size > 0) {
    // write may take fewer bytes than asked, so the loop advances by what was accepted and retries
    // when a signal interrupts it.
    const ssize_t n = write(fd, text, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

Outcome Run(const std::vector<std::string>& args, const std::string& folder,
            const std::string* input, size_t signalAfter, int signal) {
  const std::string outPath = folder + "/.stdout", errPath = folder + "/.stderr";
  int feed[2] = {-1, -1};
  if (input != nullptr && pipe(feed) != 0) throw std::runtime_error("cannot make a pipe");
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(folder.c_str()) != 0) _exit(127);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0) _exit(127);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    if (input != nullptr) {
      dup2(feed[0], STDIN_FILENO);
      close(feed[0]);
      // Were the child to keep this write end, its own standard input would never reach end of
      // file.
      close(feed[1]);
    }
    std::vector<char*> argv;
    std::string program = BS_BEARINGSCAN_PATH;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // Reached when execv fails. _exit ends the child without running the test program's exit
    // handlers or flushing its copied buffers.
    _exit(127);
  }
  if (input != nullptr) {
    // With the parent's read end closed, a write fails once the command has gone, where it could
    // otherwise block on a full pipe.
    close(feed[0]);
    // The command may stop reading before the end; that must not end the test.
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    // Done after the fork, so the command does not inherit the ignored signal. WriteAll then sees
    // a failed write and returns false.
    sigaction(SIGPIPE, &ignore, &previous);
    const size_t first = signal != 0 ? std::min(signalAfter, input->size()) : input->size();
    if (WriteAll(feed[1], input->data(), first) && signal != 0) {
      kill(child, signal);
      WriteAll(feed[1], input->data() + first, input->size() - first);
    }
    // Must come before wait4: a command reading to end of file would not finish while this end is
    // open.
    close(feed[1]);
    sigaction(SIGPIPE, &previous, nullptr);
  }
  int wstatus = 0;
  struct rusage usage {};
  wait4(child, &wstatus, 0, &usage);
  Outcome outcome;
  outcome.peakKilobytes = usage.ru_maxrss;
  outcome.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  outcome.out = ReadFile(outPath);
  outcome.err = ReadFile(errPath);
  // Removed so that FolderEntries, which lists hidden files too, shows just what the command left.
  std::remove(outPath.c_str());
  std::remove(errPath.c_str());
  return outcome;
}

}  // namespace

Outcome RunBearingscan(const std::vector<std::string>& args, const std::string& folder) {
  return Run(args, folder, nullptr, 0, 0);
}

Outcome RunBearingscanFed(const std::vector<std::string>& args, const std::string& folder,
                          const std::string& input, size_t signalAfter, int signal) {
  return Run(args, folder, &input, signalAfter, signal);
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::vector<std::string> SplitCsvRow(const std::string& row) {
  std::vector<std::string> cells;
  std::string cell;
  for (char c : row) {
    if (c == ',') {
      cells.push_back(cell);
      cell.clear();
    } else {
      cell += c;
    }
  }
  // The last cell has no comma after it. "a,,b" gives three cells, the middle one empty, and an
  // empty row gives one empty cell.
  cells.push_back(cell);
  return cells;
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  return names;
}

namespace {
void PutLittle(std::ofstream& f, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) f.put(static_cast<char>((value >> (8 * i)) & 0xff));
}
}  // namespace

void WritePcmWav(const std::string& path, int channels, int rate, int frames) {
  std::ofstream f(path, std::ios::binary);
  const uint32_t dataBytes = static_cast<uint32_t>(frames * channels * 2);
  f.write("RIFF", 4);
  // The size counts what follows this field: 4 bytes of "WAVE", 24 of format chunk, 8 of data
  // header and the samples. For 4800 mono frames that is 36 + 9600 = 9636.
  PutLittle(f, 36 + dataBytes, 4);
  f.write("WAVEfmt ", 8);
  PutLittle(f, 16, 4);
  PutLittle(f, 1, 2);  // PCM
  PutLittle(f, static_cast<uint32_t>(channels), 2);
  PutLittle(f, static_cast<uint32_t>(rate), 4);
  PutLittle(f, static_cast<uint32_t>(rate * channels * 2), 4);
  PutLittle(f, static_cast<uint32_t>(channels * 2), 2);
  PutLittle(f, 16, 2);
  f.write("data", 4);
  PutLittle(f, dataBytes, 4);
  // The fixed seed makes the same samples on each call. They lie in -1000..1000, and the mask
  // keeps the low 16 bits of a negative one: -1000 is stored as 0xfc18.
  std::mt19937 engine(7);
  for (int i = 0; i < frames * channels; ++i)
    PutLittle(f, static_cast<uint32_t>(static_cast<int16_t>(engine() % 2001) - 1000) & 0xffff, 2);
}

}  // namespace commandtest
