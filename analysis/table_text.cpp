/*
 * Turns a file into lines, a line into cells and a cell into a number. Unreadable files throw,
 * while a cell that is no number gives an empty optional, so that the caller can word the error
 * with its line.
 */
#include "analysis/table_text.h"

#include <cmath>
#include <cstdlib>
#include <fstream>

namespace analysis {
namespace {

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::vector<std::string> SplitCsvRow(const std::string& row) {
  std::vector<std::string> cells;
  std::string cell;
  bool quoted = false;
  for (size_t i = 0; i < row.size(); ++i) {
    const char c = row[i];
    if (quoted) {
      // A doubled quote must be tested before a closing one: "a ""b"", c" in quotes reads as the
      // single cell a "b", c.
      if (c == '"' && i + 1 < row.size() && row[i + 1] == '"') {
        cell += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        cell += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      cells.push_back(Trimmed(cell));
      cell.clear();
    } else {
      cell += c;
    }
  }
  // The last cell has no comma after it. An empty row therefore gives one empty cell, and "a,"
  // gives two.
  cells.push_back(Trimmed(cell));
  return cells;
}

std::optional<double> NumberIn(const std::string& cell) {
  if (cell.empty()) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(cell.c_str(), &end);
  // strtod stops at the first character it cannot use, so "3.5x" is refused; "inf" and "nan" parse
  // but are not finite.
  if (*end != '\0' || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::vector<std::string> ReadLines(const std::string& path, const std::string& what) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw TableError("cannot read " + what + " '" + path + "'");
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  // getline also ends the loop on a read error, which must not pass for the end of the file.
  if (file.bad()) throw TableError("cannot read " + what + " '" + path + "'");
  return lines;
}

}  // namespace analysis
