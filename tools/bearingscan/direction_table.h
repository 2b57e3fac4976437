#pragma once
// The analysis as a table: one row per analysis block with its index, its start time and the
// direction of every reported source, as CSV or JSON. Doubles are printed with 17 significant
// digits, enough to read back the same value; an empty slot (999) is an empty CSV cell or a
// JSON null.

#include <string>

#include "plugin_session.h"

namespace bearingscan {

std::string FormatDouble(double value);  // shortest form that reads back as the same double
std::string DirectionsCsv(const Analysis& analysis);
std::string DirectionsJson(const Analysis& analysis);

}  // namespace bearingscan
