/*
 * Turns a results file, CSV or JSON, into recordings that each hold a list of scored blocks.
 * ReadResults looks at the first character that is not white space and hands the content to the
 * CSV or the JSON reader. Both readers put NaN where a slot has no direction, so that slots keep
 * their positions, and both pass each block through CheckBlock before storing it. Any problem ends
 * the reading with a TableError; no partial table is returned.
 */
#include "analysis/results_table.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <sstream>

#include "analysis/json_value.h"
#include "analysis/table_text.h"

namespace analysis {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Finds the recording by a linear search or appends an empty one, so recordings stand in order of
// first appearance and their rows need not be adjacent. The reference holds only until the next
// append to the list, so use it at once.
ResultsRecording& RecordingNamed(std::vector<ResultsRecording>& out, const std::string& file) {
  for (ResultsRecording& r : out) {
    if (r.file == file) return r;
  }
  out.push_back({file, {}});
  return out.back();
}

// A block length that is no positive number is no block.
void CheckBlock(const ScoredBlock& b, const std::string& where) {
  // Written as a negated comparison so that NaN fails as well; length <= 0 would let it through.
  if (!(b.length > 0.0)) throw TableError(where + ": length_s must be above 0");
}

// Reads the "blocks" of one object, which is either the root or an entry of "recordings". Values
// given in a block win over those worked out from the object's rate and block length.
std::vector<ScoredBlock> JsonBlocks(const JsonValue& object, const std::string& name) {
  auto fail = [&name](const JsonValue& at, const std::string& why) {
    return TableError("'" + name + "' line " + std::to_string(at.line) + ": " + why);
  };
  // A missing member and one of another kind both count as absent, so a quoted "1.5" is not taken
  // as a number.
  auto numberOf = [](const JsonValue* v) -> std::optional<double> {
    if (v && v->kind == JsonValue::Kind::Number) return v->number;
    return std::nullopt;
  };
  const JsonValue* list = object.Find("blocks");
  if (!list || list->kind != JsonValue::Kind::Array)
    throw fail(object, "the object has no \"blocks\" list");
  const std::optional<double> rate = numberOf(object.Find("sample_rate"));
  const std::optional<double> blockLength = numberOf(object.Find("block_length"));
  std::vector<ScoredBlock> blocks;
  for (const JsonValue& item : list->items) {
    if (item.kind != JsonValue::Kind::Object) throw fail(item, "a block is not an object");
    ScoredBlock b;
    std::optional<double> start = numberOf(item.Find("time_s"));
    std::optional<double> length = numberOf(item.Find("length_s"));
    const std::optional<double> index = numberOf(item.Find("block"));
    // The rate must be above 0 because it divides. With block 3, block_length 1024 and sample_rate
    // 16000, the length becomes 1024 / 16000 = 0.064 s and the start 3 * 1024 / 16000 = 0.192 s.
    if (rate && blockLength && *rate > 0.0) {
      if (!length) length = *blockLength / *rate;
      if (!start && index) start = *index * *blockLength / *rate;
    }
    if (!start) throw fail(item, "a block has no time_s (nor block, block_length and sample_rate)");
    if (!length) throw fail(item, "a block has no length_s (nor block_length and sample_rate)");
    b.start = *start;
    b.length = *length;
    CheckBlock(b, "'" + name + "' line " + std::to_string(item.line));
    const JsonValue* directions = item.Find("directions_deg");
    if (!directions || directions->kind != JsonValue::Kind::Array)
      throw fail(item, "a block has no \"directions_deg\" list");
    for (const JsonValue& d : directions->items) {
      if (d.kind == JsonValue::Kind::Null) {
        // The null keeps its place as NaN, so later directions do not move to another slot.
        b.directions.push_back(kNaN);
      } else if (d.kind == JsonValue::Kind::Number) {
        b.directions.push_back(d.number);
      } else {
        throw fail(d, "a direction is neither a number nor null");
      }
    }
    blocks.push_back(std::move(b));
  }
  return blocks;
}

}  // namespace

std::vector<ResultsRecording> ResultsFromCsv(const std::vector<std::string>& lines,
                                             const std::string& name) {
  auto fail = [&name](size_t line, const std::string& why) {
    return TableError("'" + name + "' line " + std::to_string(line) + ": " + why);
  };
  size_t at = 0;
  while (at < lines.size() && lines[at].empty()) ++at;
  // Blank lines before the header are skipped but still counted: at is a zero-based index into all
  // lines, hence the at + 1 in the errors.
  if (at == lines.size()) throw TableError("'" + name + "' is empty: no header row");
  const std::vector<std::string> header = SplitCsvRow(lines[at]);
  std::map<std::string, size_t> column;
  // When a column name is repeated, the last one counts.
  for (size_t c = 0; c < header.size(); ++c) column[header[c]] = c;
  for (const char* needed : {"time_s", "length_s", "source1_deg"}) {
    if (!column.count(needed))
      throw fail(at + 1, std::string("the header has no ") + needed + " column");
  }
  std::vector<size_t> sourceColumn;
  // Numbering must run from 1 without a gap: with source1, source2 and source4, the loop stops at
  // 3 and source4 is ignored.
  for (size_t s = 1; column.count("source" + std::to_string(s) + "_deg"); ++s)
    sourceColumn.push_back(column["source" + std::to_string(s) + "_deg"]);
  const auto file = column.find("file");

  std::vector<ResultsRecording> out;
  for (++at; at < lines.size(); ++at) {
    if (lines[at].empty()) continue;
    const std::vector<std::string> cells = SplitCsvRow(lines[at]);
    // Checked before any cell is read, since the column indices come from the header and may reach
    // its last cell. Extra cells are allowed and ignored.
    if (cells.size() < header.size())
      throw fail(at + 1, "the row has " + std::to_string(cells.size()) + " cells, the header " +
                             std::to_string(header.size()));
    auto number = [&](const char* what) {
      const std::optional<double> v = NumberIn(cells[column[what]]);
      if (!v) throw fail(at + 1, std::string(what) + " is not a number");
      return *v;
    };
    ScoredBlock b;
    b.start = number("time_s");
    b.length = number("length_s");
    CheckBlock(b, "'" + name + "' line " + std::to_string(at + 1));
    for (size_t s = 0; s < sourceColumn.size(); ++s) {
      const std::string& cell = cells[sourceColumn[s]];
      const std::optional<double> v = NumberIn(cell);
      // Only a cell with text that does not parse is an error; an empty one is no direction.
      if (!cell.empty() && !v)
        throw fail(at + 1, "source" + std::to_string(s + 1) + "_deg is neither a number nor empty");
      b.directions.push_back(v ? *v : kNaN);
    }
    // Without a file column every row falls under the empty name, giving a single recording.
    RecordingNamed(out, file == column.end() ? "" : cells[file->second]).blocks.push_back(b);
  }
  // The loop has left at equal to the number of lines, which is already the one-based number of
  // the last line, so no 1 is added.
  if (out.empty()) throw fail(at, "no rows below the header");
  return out;
}

std::vector<ResultsRecording> ResultsFromJson(const std::string& text, const std::string& name) {
  const JsonValue root = ParseJson(text, name);
  if (root.kind != JsonValue::Kind::Object)
    throw TableError("'" + name + "' line " + std::to_string(root.line) + ": not a JSON object");
  std::vector<ResultsRecording> out;
  // "recordings" takes precedence over "blocks" at the root. If it is not a list it has no items,
  // and so ends in the same error as an empty one.
  if (const JsonValue* list = root.Find("recordings")) {
    for (const JsonValue& r : list->items) {
      const JsonValue* file = r.Find("file");
      // Entries are appended as they come, without merging equal names as the CSV reader does.
      out.push_back({file && file->kind == JsonValue::Kind::String ? file->text : "",
                     JsonBlocks(r, name)});
    }
    if (out.empty()) throw TableError("'" + name + "': \"recordings\" is empty");
  } else {
    out.push_back({"", JsonBlocks(root, name)});
  }
  return out;
}

std::vector<ResultsRecording> ReadResults(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw TableError("cannot read results '" + path + "'");
  std::ostringstream text;
  text << file.rdbuf();
  const std::string all = text.str();
  const size_t first = all.find_first_not_of(" \t\r\n");
  // A file of nothing but white space finds no first character and takes the CSV path, which opens
  // the file again by its path.
  if (first != std::string::npos && all[first] == '{') return ResultsFromJson(all, path);
  return ResultsFromCsv(ReadLines(path, "results"), path);
}

}  // namespace analysis
