#pragma once
// Reading the text tables the scoring takes in: CSV rows split into cells, numbers read whole,
// and the one kind of failure, a message naming the file and line.

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace analysis {

// A table that cannot be read; the message names the file and, where there is one, the line.
struct TableError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One CSV row as its cells, spaces around a cell trimmed; a cell in double quotes may hold
// commas and doubled quotes.
std::vector<std::string> SplitCsvRow(const std::string& row);

// The whole cell as a finite number, or nothing.
std::optional<double> NumberIn(const std::string& cell);

// The lines of a file, line ends ("\n" or "\r\n") removed; throws TableError when it cannot be
// read.
std::vector<std::string> ReadLines(const std::string& path, const std::string& what);

}  // namespace analysis
