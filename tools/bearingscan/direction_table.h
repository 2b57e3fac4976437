#pragma once
// The analysis as a table: one row per analysis block with its index, its start time, its
// length, whether it changed the directions, and the direction of every reported source, as CSV
// or JSON. Doubles are printed in the shortest form that reads back as the same value; a slot
// with no direction (see DirectionOf) is an empty CSV cell or a JSON null. With several
// recordings the CSV starts each row with the recording's name and the JSON lists one object
// per recording.

#include <string>
#include <vector>

#include "plugin_session.h"

namespace bearingscan {

struct NamedAnalysis {
  std::string file;  // as the user named it ("-" for standard input)
  Analysis analysis;
};

std::string FormatDouble(double value);  // shortest form that reads back as the same double
std::string JsonString(const std::string& text);  // quoted, escaped
std::string DirectionsCsv(const Analysis& analysis);
std::string DirectionsJson(const Analysis& analysis);
// A `file` column (CSV) or a list of recordings (JSON) only when there are several.
std::string DirectionsCsv(const std::vector<NamedAnalysis>& runs);
std::string DirectionsJson(const std::vector<NamedAnalysis>& runs);

// The directions of the last row, one decimal, " | " between sources, "none" for a slot with
// no direction; "none" when there is no row.
std::string FinalDirections(const Analysis& analysis);

}  // namespace bearingscan
