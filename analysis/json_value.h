#pragma once
// A small reader of JSON text, enough for the tables scoring reads: objects, arrays, numbers,
// strings (escapes decoded, \u below 0x80 only), true, false and null. Every value keeps the line
// it starts on, so that errors can name it.

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace analysis {

struct JsonValue {
  enum class Kind { Null, Bool, Number, String, Array, Object };
  Kind kind = Kind::Null;
  bool boolean = false;
  double number = 0.0;
  std::string text;
  std::vector<JsonValue> items;               // an array's
  std::map<std::string, JsonValue> members;   // an object's
  size_t line = 1;

  // The member of an object, or null when there is none (or this is no object).
  const JsonValue* Find(const std::string& key) const;
};

// Parses the whole text; throws TableError naming `name` and the line at fault.
JsonValue ParseJson(const std::string& text, const std::string& name);

}  // namespace analysis
