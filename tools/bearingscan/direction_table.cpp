/*
 * Turns finished analyses into text: CSV, JSON and a one-line summary of the last block. The CSV
 * and JSON writers take block times, changed flags and DirectionOf results from the same places,
 * so their rows agree. The overloads for one analysis wrap it in a one-element list with an empty
 * name, which the list versions then leave out of the output.
 */
#include "direction_table.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace bearingscan {
namespace {

// Start time in seconds, worked out afresh from the block index so that rounding does not build up
// along the recording. The product is formed in double: block 3 of 4096 samples at 48000 Hz starts
// at 12288 / 48000 = 0.256.
double BlockStart(const Analysis& a, size_t block) {
  return static_cast<double>(block) * static_cast<double>(a.settings.blockLength) /
         static_cast<double>(a.sampleRate);
}

double BlockSeconds(const Analysis& a) {
  return static_cast<double>(a.settings.blockLength) / static_cast<double>(a.sampleRate);
}

// A file name as a CSV cell: quoted when it holds a comma, a quote or a line break.
std::string CsvCell(const std::string& text) {
  if (text.find_first_of(",\"\n\r") == std::string::npos) return text;
  std::string quoted = "\"";
  // An inner quote is doubled, so a "b" becomes "a ""b""".
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

// A null file leaves out the name cell and must go with a header that has no file column. The
// changed list is indexed by block, so it needs an entry for each frame.
void CsvRows(std::ostringstream& out, const Analysis& a, const std::string* file) {
  const std::string length = FormatDouble(BlockSeconds(a));
  for (size_t b = 0; b < a.frames.size(); ++b) {
    if (file) out << CsvCell(*file) << ",";
    out << b << "," << FormatDouble(BlockStart(a, b)) << "," << length << ","
        << static_cast<int>(a.changed[b]);
    for (int32_t j = 0; j < a.settings.numSources; ++j) {
      out << ",";
      // A missing direction still leaves its comma, which keeps later sources in their own
      // columns.
      if (const auto d = DirectionOf(a, b, j)) out << FormatDouble(*d);
    }
    out << "\n";
  }
}

// One analysis as a JSON object, its lines indented by `indent`.
void JsonObject(std::ostringstream& out, const Analysis& a, const std::string* file,
                const std::string& indent) {
  const AppliedSettings& s = a.settings;
  const std::string in = indent + "  ";
  out << indent << "{\n";
  if (file) out << in << "\"file\": " << JsonString(*file) << ",\n";
  out << in << "\"sample_rate\": " << a.sampleRate << ",\n"
      << in << "\"host_buffer\": " << a.hostBuffer << ",\n"
      << in << "\"block_length\": " << s.blockLength << ",\n"
      << in << "\"method\": \"" << MethodNameOf(s.algorithm) << "\",\n"
      << in << "\"microphones\": " << s.numMics << ",\n"
      << in << "\"spacing_m\": " << FormatDouble(s.micDistance) << ",\n"
      << in << "\"sources\": " << s.numSources << ",\n"
      << in << "\"blocks\": [";
  const std::string length = FormatDouble(BlockSeconds(a));
  for (size_t b = 0; b < a.frames.size(); ++b) {
    // The separator goes before each block, so no comma trails after the last one.
    out << (b == 0 ? "\n" : ",\n") << in << "  {\"block\": " << b
        << ", \"time_s\": " << FormatDouble(BlockStart(a, b)) << ", \"length_s\": " << length
        << ", \"changed\": " << (a.changed[b] ? "true" : "false") << ", \"directions_deg\": [";
    for (int32_t j = 0; j < s.numSources; ++j) {
      const auto d = DirectionOf(a, b, j);
      out << (j == 0 ? "" : ", ") << (d ? FormatDouble(*d) : "null");
    }
    out << "]}";
  }
  // With no blocks the array closes on its own line as [].
  out << (a.frames.empty() ? "]\n" : "\n" + in + "]\n") << indent << "}";
}

}  // namespace

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string FormatDouble(double value) {
  char text[64];
  // to_chars ignores the locale, so the decimal mark stays a point. It writes no terminator, hence
  // the explicit end pointer.
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::string DirectionsCsv(const std::vector<NamedAnalysis>& runs) {
  std::ostringstream out;
  const bool named = runs.size() > 1;
  // The header takes its source count from the first run while each row uses its own run's count,
  // so the runs must agree on it for the columns to line up.
  const int32_t sources = runs.empty() ? 1 : runs.front().analysis.settings.numSources;
  out << (named ? "file," : "") << "block,time_s,length_s,changed";
  for (int32_t j = 0; j < sources; ++j) out << ",source" << j + 1 << "_deg";
  out << "\n";
  for (const NamedAnalysis& run : runs) CsvRows(out, run.analysis, named ? &run.file : nullptr);
  return out.str();
}

std::string DirectionsJson(const std::vector<NamedAnalysis>& runs) {
  std::ostringstream out;
  if (runs.size() == 1) {
    JsonObject(out, runs.front().analysis, nullptr, "");
    out << "\n";
    return out.str();
  }
  out << "{\n  \"recordings\": [";
  for (size_t i = 0; i < runs.size(); ++i) {
    out << (i == 0 ? "\n" : ",\n");
    JsonObject(out, runs[i].analysis, &runs[i].file, "    ");
  }
  out << (runs.empty() ? "]\n" : "\n  ]\n") << "}\n";
  return out.str();
}

std::string DirectionsCsv(const Analysis& analysis) {
  return DirectionsCsv(std::vector<NamedAnalysis>{{"", analysis}});
}

std::string DirectionsJson(const Analysis& analysis) {
  return DirectionsJson(std::vector<NamedAnalysis>{{"", analysis}});
}

std::string FinalDirections(const Analysis& a) {
  if (a.frames.empty()) return "none";
  std::string text;
  for (int32_t j = 0; j < a.settings.numSources; ++j) {
    if (j > 0) text += " | ";
    const auto d = DirectionOf(a, a.frames.size() - 1, j);
    char cell[32];
    // The 0.0 is just a filler for printf; the next line puts "none" in its place.
    std::snprintf(cell, sizeof cell, "%.1f", d ? *d : 0.0);
    text += d ? cell : "none";
  }
  return text;
}

}  // namespace bearingscan
