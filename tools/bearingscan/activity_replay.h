// The plug-in's activity detector replayed over a recording's block energies, so that the
// command can tell whether a higher --gain would make the plug-in take more blocks as active.
#pragma once

#include <cstdint>
#include <vector>

namespace bearingscan {

// The scale the energies are kept at: the plug-in's 16-bit host scale.
inline constexpr double kReplayScale = 32768.0;

// How many of the blocks the detector takes as active when the recording is scaled by gain.
// energies holds microphone 0's energy of each block of blockLength samples at kReplayScale,
// NaN for a block the plug-in skips (one holding a NaN or infinite sample).
int64_t ActiveBlocks(const std::vector<double>& energies, int32_t blockLength, double gain);

}  // namespace bearingscan
