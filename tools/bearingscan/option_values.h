#pragma once
// Options whose values the command converts itself, so that a value it cannot take gets the
// command's own one-line message naming the option ("--block abc is not a whole number")
// instead of the parser's. Each subcommand adds its options through these.

#include <CLI/CLI.hpp>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "command_errors.h"

namespace bearingscan {

// The option's long name as the user typed it, "--output" for "-o,--output".
std::string LongName(const std::string& names);

// Whole numbers in decimal; throws UsageError naming the option.
int64_t ParseWholeNumber(const std::string& option, const std::string& text, int64_t low,
                         int64_t high);
// Finite decimal numbers; throws UsageError naming the option.
double ParseNumber(const std::string& option, const std::string& text);

namespace detail {
template <typename T>
void Assign(T& target, const T& value) {
  target = value;
}
template <typename T>
void Assign(std::optional<T>& target, const T& value) {
  target = value;
}
template <typename T>
struct Underlying {
  using type = T;
};
template <typename T>
struct Underlying<std::optional<T>> {
  using type = T;
};
}  // namespace detail

// An integer option bound to `target` (a plain value or an optional, set only when given).
template <typename Target>
CLI::Option* AddWholeNumberOption(CLI::App& app, const std::string& names, Target& target,
                                  const std::string& help) {
  using T = typename detail::Underlying<Target>::type;
  const std::string option = LongName(names);
  return app
      .add_option_function<std::string>(
          names,
          [&target, option](const std::string& text) {
            const int64_t value =
                ParseWholeNumber(option, text, std::numeric_limits<T>::min(),
                                 static_cast<int64_t>(std::numeric_limits<T>::max()));
            detail::Assign(target, static_cast<T>(value));
          },
          help)
      ->type_name("INT");
}

// A number option bound to `target` (double or optional<double>).
template <typename Target>
CLI::Option* AddNumberOption(CLI::App& app, const std::string& names, Target& target,
                             const std::string& help) {
  const std::string option = LongName(names);
  return app
      .add_option_function<std::string>(
          names,
          [&target, option](const std::string& text) {
            detail::Assign(target, ParseNumber(option, text));
          },
          help)
      ->type_name("NUMBER");
}

// A text option bound to `target` (string or optional<string>).
template <typename Target>
CLI::Option* AddTextOption(CLI::App& app, const std::string& names, Target& target,
                           const std::string& help, const std::string& typeName = "TEXT") {
  return app
      .add_option_function<std::string>(
          names, [&target](const std::string& text) { detail::Assign(target, text); }, help)
      ->type_name(typeName);
}

}  // namespace bearingscan
