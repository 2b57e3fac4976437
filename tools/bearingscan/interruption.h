#pragma once
// SIGINT and SIGTERM. By default a signal removes the temporary files of the outputs being
// written (see SafeOutput) and ends the process with status 128 + the signal (130, 143), so that
// nothing half-written remains. While a DeferredInterruption lives, the first signal only raises
// a flag that the work loop polls between host buffers: the command then writes out what it has
// analysed so far, complete, and exits with that status. A second signal ends it at once.

#include <string>

namespace bearingscan {

// Installs the handlers; main calls it first.
void InstallInterruptionHandlers();

class DeferredInterruption {
 public:
  DeferredInterruption();
  ~DeferredInterruption();
  DeferredInterruption(const DeferredInterruption&) = delete;
  DeferredInterruption& operator=(const DeferredInterruption&) = delete;

  // A signal arrived: stop at the next boundary and save what is done.
  bool requested() const;
  int signal() const;              // the signal number, 0 when none arrived
  int exitStatus() const;          // 128 + the signal
  std::string signalName() const;  // "SIGINT" or "SIGTERM"
};

// The temporary files a signal removes before the process ends (at most a few at a time).
void RegisterTemporaryFile(const std::string& path);
void UnregisterTemporaryFile(const std::string& path);

}  // namespace bearingscan
