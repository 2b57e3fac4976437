#include "safe_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "command_errors.h"

namespace bearingscan {

SafeOutput::SafeOutput(std::string target) : target_(std::move(target)) {
  namespace fs = std::filesystem;
  const fs::path path(target_);
  if (target_.empty() || !path.has_filename())
    throw InputError("cannot write '" + target_ + "': not a file name");
  std::error_code error;
  if (fs::is_directory(path, error))
    throw InputError("cannot write '" + target_ + "': it is a directory");
  const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  if (!fs::is_directory(folder, error)) {
    throw InputError("cannot write '" + target_ + "': no folder " + folder.string());
  }
  std::string hidden = ".";
  hidden += path.filename().string();
  hidden += '.';
  hidden += std::to_string(getpid());
  hidden += ".part";
  temporary_ = (folder / hidden).string();
  // Creating the temporary file now reports an unwritable place before any work is done.
  std::FILE* probe = std::fopen(temporary_.c_str(), "wb");
  if (probe == nullptr) throw InputError("cannot write '" + target_ + "': " + std::strerror(errno));
  std::fclose(probe);
}

SafeOutput::~SafeOutput() {
  if (!committed_) std::remove(temporary_.c_str());
}

void SafeOutput::Commit() {
  if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
    throw InputError("cannot write '" + target_ + "': " + std::strerror(errno));
  }
  committed_ = true;
}

void SafeOutput::WriteText(const std::string& text) {
  std::ofstream file(temporary_, std::ios::binary | std::ios::trunc);
  file << text;
  file.flush();
  if (!file) throw InputError("cannot write '" + target_ + "': write failed");
}

void WriteTextFile(const std::string& path, const std::string& text) {
  SafeOutput output(path);
  output.WriteText(text);
  output.Commit();
}

}  // namespace bearingscan
