/*
 * Converts an analysis into blocks ready for scoring, and a finished score into a text table or a
 * JSON object. The scoring itself lies between these two steps and is not done here. A missing
 * direction is passed on as NaN, while a missing figure in the score is shown as "-" in the text
 * and null in the JSON.
 */
#include "score_report.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "direction_table.h"

namespace bearingscan {
namespace {

// The format must take exactly one double: 3.14159 with "%.2f" gives "3.14". Text beyond 31
// characters is cut off.
std::string Fixed(double v, const char* format) {
  if (!std::isfinite(v)) return "-";
  char text[32];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

// JSON has no notation for NaN or infinity, hence null.
std::string JsonNumber(double v) {
  if (!std::isfinite(v)) return "null";
  // Four decimals are far below any error worth telling apart.
  return FormatDouble(std::round(v * 1e4) / 1e4);
}

}  // namespace

std::vector<analysis::ScoredBlock> ScoredBlocksOf(const Analysis& a) {
  std::vector<analysis::ScoredBlock> blocks;
  // Both operands are cast because an integer division would lose the fraction: 4096 samples at
  // 16000 Hz last 0.256 s, not 0. Blocks lie end to end, so block 3 starts at 0.768 s.
  const double length =
      static_cast<double>(a.settings.blockLength) / static_cast<double>(a.sampleRate);
  for (size_t b = 0; b < a.frames.size(); ++b) {
    analysis::ScoredBlock block;
    block.start = static_cast<double>(b) * length;
    block.length = length;
    for (int32_t j = 0; j < a.settings.numSources; ++j) {
      const std::optional<double> d = DirectionOf(a, b, j);
      // An empty slot keeps its place as NaN, so each block has one entry per configured source.
      block.directions.push_back(d ? *d : std::nan(""));
    }
    blocks.push_back(std::move(block));
  }
  return blocks;
}

std::string ScoreText(const analysis::Score& score, const std::string& what,
                      const analysis::ScoreOptions& options) {
  std::ostringstream out;
  out << "score of " << what << ": " << score.blocks << " blocks";
  if (options.skipSeconds > 0.0) out << " from " << FormatDouble(options.skipSeconds) << " s on";
  out << "\n";
  char line[160];
  std::snprintf(line, sizeof line, "%-7s %7s %13s %11s %13s %9s %10s  %s\n", "source", "blocks",
                "no direction", "mean error", "median error", "within 5", "within 10", "found");
  out << line;
  for (size_t s = 0; s < score.sources.size(); ++s) {
    const analysis::SourceScore& r = score.sources[s];
    // The temporary strings live until the end of this full statement, so their c_str() pointers
    // stay valid during the call. Shares are stored as fractions: 0.25 prints as "25%".
    std::snprintf(line, sizeof line, "%-7zu %7zu %13zu %11s %13s %9s %10s  %s\n", s + 1, r.blocks,
                  r.noDirection, (Fixed(r.meanError, "%.2f") + " deg").c_str(),
                  (Fixed(r.medianError, "%.2f") + " deg").c_str(),
                  (Fixed(100.0 * r.within5, "%.0f") + "%").c_str(),
                  (Fixed(100.0 * r.within10, "%.0f") + "%").c_str(), r.found ? "yes" : "no");
    out << line;
  }
  out << "found " << score.found() << " of " << score.sources.size()
      << " (median error within " << FormatDouble(analysis::kFoundWithinDegrees)
      << " degrees over the blocks where the source sounds throughout)\n";
  return out.str();
}

std::string ScoreJson(const analysis::Score& score, const std::string& results,
                      const std::string& truth, const analysis::ScoreOptions& options) {
  std::ostringstream out;
  out << "{\n  \"results\": " << JsonString(results) << ",\n  \"truth\": " << JsonString(truth)
      << ",\n  \"skip_s\": " << FormatDouble(options.skipSeconds)
      << ",\n  \"blocks\": " << score.blocks << ",\n  \"found\": " << score.found()
      << ",\n  \"sources\": [";
  for (size_t s = 0; s < score.sources.size(); ++s) {
    const analysis::SourceScore& r = score.sources[s];
    // The separator goes before each entry, so no comma follows the last one, which JSON would
    // reject. Shares stay fractions here, unlike in the text table.
    out << (s ? ",\n" : "\n") << "    {\"source\": " << s + 1 << ", \"blocks\": " << r.blocks
        << ", \"no_direction\": " << r.noDirection
        << ", \"mean_error_deg\": " << JsonNumber(r.meanError)
        << ", \"median_error_deg\": " << JsonNumber(r.medianError)
        << ", \"within_5deg\": " << JsonNumber(r.within5)
        << ", \"within_10deg\": " << JsonNumber(r.within10)
        << ", \"found\": " << (r.found ? "true" : "false") << "}";
  }
  // With no sources the bracket closes at once and gives "[]"; otherwise it goes on a line of its
  // own.
  out << (score.sources.empty() ? "]\n}\n" : "\n  ]\n}\n");
  return out.str();
}

}  // namespace bearingscan
