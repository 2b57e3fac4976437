#include "wav_chunks.h"

namespace bearingscan {
namespace {

uint32_t LittleEndian32(std::string_view bytes, uint64_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// Chunks take an even number of bytes: an odd size is followed by one pad byte.
uint64_t PaddedEnd(uint64_t start, uint32_t size) { return start + 8 + size + (size & 1u); }

// Every sub-chunk of the LIST chunk at `at` (wholly inside `head`) within its list.
std::string DamagedSubChunk(std::string_view head, uint64_t at, uint32_t size) {
  const uint64_t listEnd = at + 8 + size;
  uint64_t sub = at + 12;  // after the list's own type
  while (sub + 8 <= listEnd) {
    const uint32_t subSize = LittleEndian32(head, sub + 4);
    if (sub + 8 + subSize > listEnd) {
      return "the LIST chunk at byte " + std::to_string(at) + " holds a part at byte " +
             std::to_string(sub) + " that runs past the list's end";
    }
    sub = PaddedEnd(sub, subSize);
  }
  return "";
}

}  // namespace

std::string DamagedListChunk(std::string_view head, uint64_t totalSize) {
  if (head.size() < 12 || head.substr(8, 4) != "WAVE") return "";
  if (head.substr(0, 4) != "RIFF" && head.substr(0, 4) != "RF64") return "";
  uint64_t at = 12;
  while (at + 8 <= head.size()) {
    const std::string_view id = head.substr(at, 4);
    const uint32_t size = LittleEndian32(head, at + 4);
    if (id == "data") return "";
    if (id == "LIST") {
      if (size < 4) {
        return "the LIST chunk at byte " + std::to_string(at) + " is too short for its type";
      }
      if (totalSize != kUnknownSize && at + 8 + size > totalSize) {
        return "the LIST chunk at byte " + std::to_string(at) + " runs past the end of the file";
      }
      if (at + 8 + size > head.size()) return "";
      const std::string damage = DamagedSubChunk(head, at, size);
      if (!damage.empty()) return damage;
    }
    at = PaddedEnd(at, size);
  }
  return "";
}

}  // namespace bearingscan
