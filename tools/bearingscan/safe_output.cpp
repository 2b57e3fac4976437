#include "safe_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "command_errors.h"
#include "interruption.h"

namespace bearingscan {

namespace {

// Where a path leads once every symbolic link on its last part is followed: a link is written
// through, not replaced by a file.
std::filesystem::path FollowLinks(std::filesystem::path path) {
  namespace fs = std::filesystem;
  std::error_code error;
  for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(path, error)); ++hops) {
    const fs::path link = fs::read_symlink(path, error);
    if (error) break;
    path = link.is_absolute() ? link : path.parent_path() / link;
  }
  return path;
}

}  // namespace

SafeOutput::SafeOutput(std::string target) : target_(std::move(target)) {
  namespace fs = std::filesystem;
  if (target_.empty() || !fs::path(target_).has_filename())
    throw InputError("cannot write '" + target_ + "': not a file name");
  const fs::path path = FollowLinks(target_);
  destination_ = path.string();
  std::error_code error;
  if (fs::is_directory(path, error))
    throw InputError("cannot write '" + target_ + "': it is a directory");
  const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  if (!fs::is_directory(folder, error)) {
    throw InputError("cannot write '" + target_ + "': no folder " + folder.string());
  }
  // A file the user made read-only stays as it is (the write bits are tested as well as the
  // access check, which lets the superuser write anything).
  struct stat existing {};
  if (stat(destination_.c_str(), &existing) == 0) {
    if ((existing.st_mode & 0222) == 0 || access(destination_.c_str(), W_OK) != 0)
      throw InputError("cannot write '" + target_ + "': it is read-only; left as it is");
    keepMode_ = true;
    mode_ = existing.st_mode & 07777;
    owner_ = existing.st_uid;
    group_ = existing.st_gid;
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
  RegisterTemporaryFile(temporary_);
}

SafeOutput::~SafeOutput() {
  if (!committed_) std::remove(temporary_.c_str());
  UnregisterTemporaryFile(temporary_);
}

void SafeOutput::Commit() {
  // A replaced file keeps its mode and, where the system allows, its owner.
  if (keepMode_) {
    chmod(temporary_.c_str(), mode_);
    if (chown(temporary_.c_str(), owner_, group_) != 0) {
      // Only the superuser may give a file away; the mode is what matters to the user.
    }
  }
  if (std::rename(temporary_.c_str(), destination_.c_str()) != 0) {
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
