#include "direction_table.h"

#include <charconv>
#include <cmath>
#include <sstream>

namespace bearingscan {
namespace {

double BlockStart(const Analysis& a, size_t block) {
  return static_cast<double>(block) * static_cast<double>(a.settings.blockLength) /
         static_cast<double>(a.sampleRate);
}

bool IsEmpty(double direction) { return direction == kEmptySlot || !std::isfinite(direction); }

}  // namespace

std::string FormatDouble(double value) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::string DirectionsCsv(const Analysis& a) {
  std::ostringstream out;
  out << "block,time_s";
  for (int32_t j = 0; j < a.settings.numSources; ++j) out << ",source" << j + 1 << "_deg";
  out << "\n";
  for (size_t b = 0; b < a.frames.size(); ++b) {
    out << b << "," << FormatDouble(BlockStart(a, b));
    for (int32_t j = 0; j < a.settings.numSources; ++j) {
      const double d = a.frames[b][static_cast<size_t>(j)];
      out << ",";
      if (!IsEmpty(d)) out << FormatDouble(d);
    }
    out << "\n";
  }
  return out.str();
}

std::string DirectionsJson(const Analysis& a) {
  const AppliedSettings& s = a.settings;
  std::ostringstream out;
  out << "{\n"
      << "  \"sample_rate\": " << a.sampleRate << ",\n"
      << "  \"host_buffer\": " << a.hostBuffer << ",\n"
      << "  \"block_length\": " << s.blockLength << ",\n"
      << "  \"method\": \"" << MethodNameOf(s.algorithm) << "\",\n"
      << "  \"microphones\": " << s.numMics << ",\n"
      << "  \"spacing_m\": " << FormatDouble(s.micDistance) << ",\n"
      << "  \"sources\": " << s.numSources << ",\n"
      << "  \"blocks\": [";
  for (size_t b = 0; b < a.frames.size(); ++b) {
    out << (b == 0 ? "\n" : ",\n") << "    {\"block\": " << b
        << ", \"time_s\": " << FormatDouble(BlockStart(a, b)) << ", \"directions_deg\": [";
    for (int32_t j = 0; j < s.numSources; ++j) {
      const double d = a.frames[b][static_cast<size_t>(j)];
      out << (j == 0 ? "" : ", ") << (IsEmpty(d) ? "null" : FormatDouble(d));
    }
    out << "]}";
  }
  out << (a.frames.empty() ? "]\n" : "\n  ]\n") << "}\n";
  return out.str();
}

}  // namespace bearingscan
