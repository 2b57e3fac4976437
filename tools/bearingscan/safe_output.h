#pragma once
// Output files appear only complete: everything is written to a temporary file beside the
// target, which is renamed over it once it is whole. A failed or interrupted run leaves no file
// behind that could pass for a result. A symbolic link is written through (the file it leads to
// is replaced, the link stays); a read-only file is refused; a replaced file keeps its mode.

#include <sys/types.h>

#include <string>

namespace bearingscan {

class SafeOutput {
 public:
  // Checks that the target's folder can take a new file; throws InputError naming the path.
  explicit SafeOutput(std::string target);
  ~SafeOutput();  // removes the temporary file unless Commit succeeded
  SafeOutput(const SafeOutput&) = delete;
  SafeOutput& operator=(const SafeOutput&) = delete;

  const std::string& target() const { return target_; }
  // Where to write: a file in the target's folder, hidden by a leading dot.
  const std::string& temporaryPath() const { return temporary_; }
  // Replaces the temporary file's content with text; throws InputError when that fails.
  void WriteText(const std::string& text);
  // Renames the temporary file to the target; throws InputError when that fails.
  void Commit();

 private:
  std::string target_;
  std::string destination_;  // the target with its links followed
  std::string temporary_;
  bool committed_ = false;
  bool keepMode_ = false;
  mode_t mode_ = 0;
  uid_t owner_ = 0;
  gid_t group_ = 0;
};

// Writes text to the path through a SafeOutput; throws InputError naming the path on failure.
void WriteTextFile(const std::string& path, const std::string& text);

}  // namespace bearingscan
