#pragma once
// A look at a WAV file's chunks before libsndfile parses them: some damaged LIST chunks (sizes
// that run past their list or past the file) send its header parser into an endless loop, so
// the command refuses them first.

#include <cstdint>
#include <string>
#include <string_view>

namespace bearingscan {

// The first bytes of a file (or of a stream) and its whole size in bytes, kUnknownSize when the
// stream has not ended within them. Returns what is wrong with a LIST chunk ahead of the sample
// data of a RIFF or RF64 WAVE file, naming its byte offset; "" when nothing is, when the bytes
// are not such a file, or when the LIST chunks lie beyond the bytes given.
inline constexpr uint64_t kUnknownSize = UINT64_MAX;
std::string DamagedListChunk(std::string_view head, uint64_t totalSize);

}  // namespace bearingscan
