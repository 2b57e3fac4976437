/*
 * Turns option text into numbers and reports anything unusable as a UsageError that names the
 * option. Both parsers insist that the C conversion consumed the whole text, so "12x" is refused,
 * and then check the range.
 */
#include "option_values.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace bearingscan {

std::string LongName(const std::string& names) {
  const size_t comma = names.rfind(',');
  return comma == std::string::npos ? names : names.substr(comma + 1);
}

int64_t ParseWholeNumber(const std::string& option, const std::string& text, int64_t low,
                         int64_t high) {
  // strtoll leaves errno alone on success, so an earlier ERANGE would make a good value look out
  // of range.
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || end == text.c_str() || *end != '\0')
    throw UsageError(option + " " + text + " is not a whole number");
  if (errno == ERANGE || value < low || value > high) {
    throw UsageError(option + " " + text + " is too " + (text[0] == '-' ? "small" : "large") +
                     " (" + std::to_string(low) + ".." + std::to_string(high) + ")");
  }
  return value;
}

double ParseNumber(const std::string& option, const std::string& text) {
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (text.empty() || end == text.c_str() || *end != '\0')
    throw UsageError(option + " " + text + " is not a number");
  // strtod accepts "inf" and "nan" as numbers, so the finiteness test is what refuses them.
  if (errno == ERANGE || !std::isfinite(value))
    throw UsageError(option + " " + text + " is not a finite number");
  return value;
}

}  // namespace bearingscan
