/*
 * Ends the process cleanly when a signal arrives, or lets a work loop finish first. The handler
 * and the normal code share two signal flags and a fixed table of temporary paths. While a
 * deferral is active the first signal is only recorded; otherwise the handler unlinks the
 * registered files and exits.
 */
#include "interruption.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>

namespace bearingscan {
namespace {

volatile std::sig_atomic_t gSignal = 0;
volatile std::sig_atomic_t gDeferring = 0;

// Fixed slots, so that the handler only reads memory that never moves or frees.
constexpr int kSlots = 8;
constexpr size_t kPathBytes = 4096;
char gPaths[kSlots][kPathBytes];
std::atomic<bool> gUsed[kSlots];

void RemoveTemporaryFiles() {
  for (int i = 0; i < kSlots; ++i) {
    if (gUsed[i].load(std::memory_order_acquire)) unlink(gPaths[i]);
  }
}

extern "C" void OnSignal(int number) {
  // A second signal finds gSignal already set, falls through and ends the process even while
  // deferring.
  if (gDeferring != 0 && gSignal == 0) {
    gSignal = number;
    return;
  }
  RemoveTemporaryFiles();
  // _exit, unlike exit, may be called in a signal handler: it runs no destructors and flushes no
  // stdio buffers.
  _exit(128 + number);
}

}  // namespace

void InstallInterruptionHandlers() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // Reads and writes resume after the flag is raised; the loop sees it at its next boundary.
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

DeferredInterruption::DeferredInterruption() {
  gSignal = 0;
  gDeferring = 1;
}

DeferredInterruption::~DeferredInterruption() { gDeferring = 0; }

bool DeferredInterruption::requested() const { return gSignal != 0; }
int DeferredInterruption::signal() const { return gSignal; }
int DeferredInterruption::exitStatus() const { return 128 + gSignal; }
std::string DeferredInterruption::signalName() const {
  switch (gSignal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case 0: return "";
  }
  return "signal " + std::to_string(gSignal);
}

void RegisterTemporaryFile(const std::string& path) {
  if (path.size() >= kPathBytes) return;
  for (int i = 0; i < kSlots; ++i) {
    if (gUsed[i].load(std::memory_order_acquire)) continue;
    std::memcpy(gPaths[i], path.c_str(), path.size() + 1);
    // Set after the path is copied, with release order, so that a handler which sees the slot used
    // also sees the whole path.
    gUsed[i].store(true, std::memory_order_release);
    return;
  }
}

void UnregisterTemporaryFile(const std::string& path) {
  for (int i = 0; i < kSlots; ++i) {
    if (gUsed[i].load(std::memory_order_acquire) && path == gPaths[i]) {
      gUsed[i].store(false, std::memory_order_release);
      return;
    }
  }
}

}  // namespace bearingscan
