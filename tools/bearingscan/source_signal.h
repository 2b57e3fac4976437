// What a simulated source plays, from the --signal text: one of the simulator's signals by its
// name, or a mono recording, shared by `bearingscan simulate` and the Python module.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "signal_streams.h"

namespace bearingscan {

struct SourceSignal {
  scenes::SignalKind kind = scenes::SignalKind::Noise;
  // For a recording: a fresh stream from its start, at unit mean power, looped; else empty.
  std::function<std::unique_ptr<scenes::SignalStream>()> recording;
  std::string name;  // as the truth file names it: the signal, or the recording's file name
};

// "noise", "speech", "tone", or the path of a mono recording at `rate` Hz that is not silent;
// anything else throws UsageError naming --signal.
SourceSignal SourceSignalFor(const std::string& signal, int32_t rate);

}  // namespace bearingscan
