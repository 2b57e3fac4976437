#pragma once
// The two ways the command fails, each with its exit status. The message is one line naming
// the option or the file at fault; main prints it and exits with the status.

#include <stdexcept>
#include <string>

namespace bearingscan {

inline constexpr int kExitUsage = 2;  // an option or value the command cannot accept
inline constexpr int kExitInput =
    1;  // a file that cannot be read or written, or a plug-in that fails

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct InputError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace bearingscan
