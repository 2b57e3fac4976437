/*
 * Reads JSON text in one left-to-right pass by recursive descent and builds a tree of values.
 * ParseJson makes a Parser for a single call; Document reads the root through Value, which calls
 * itself for array items and object members. The readers share one position and one line count
 * that only move forward, so a failure throws at once with the line reached.
 */
#include "analysis/json_value.h"

#include <cmath>
#include <cstdlib>

#include "analysis/table_text.h"

namespace analysis {
namespace {

// Nesting deeper than this is no table of ours and would only risk the stack.
constexpr int kMaxDepth = 64;

// Holds references to the text and the name, so both must outlive it. The position is not rewound,
// so one parser serves one Document call.
class Parser {
 public:
  Parser(const std::string& text, const std::string& name) : s_(text), name_(name) {}

  JsonValue Document() {
    JsonValue v = Value(0);
    Space();
    if (at_ != s_.size()) throw Fail("text after the end of the JSON value");
    return v;
  }

 private:
  TableError Fail(const std::string& why) const {
    return TableError("'" + name_ + "' line " + std::to_string(line_) + ": " + why);
  }

  void Space() {
    while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\n' ||
                               s_[at_] == '\r')) {
      // Lines are counted here alone; String refuses a raw newline, so a string cannot pass one
      // uncounted.
      if (s_[at_] == '\n') ++line_;
      ++at_;
    }
  }

  bool Take(char c) {
    Space();
    if (at_ < s_.size() && s_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }

  void Expect(char c) {
    if (!Take(c)) throw Fail(std::string("expected '") + c + "'");
  }

  bool Word(const char* word) {
    const std::string w(word);
    // compare cuts the range at the end of the text, so a word broken off there simply differs.
    // The position moves only on a match, which lets Value try one word after another.
    if (s_.compare(at_, w.size(), w) != 0) return false;
    at_ += w.size();
    return true;
  }

  std::string String() {
    Expect('"');
    std::string out;
    while (true) {
      if (at_ >= s_.size() || s_[at_] == '\n') throw Fail("unterminated string");
      const char c = s_[at_++];
      if (c == '"') return out;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= s_.size()) throw Fail("unterminated string");
      const char e = s_[at_++];
      switch (e) {
        case '"': case '\\': case '/': out += e; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          if (at_ + 4 > s_.size()) throw Fail("short \\u escape");
          const long code = std::strtol(s_.substr(at_, 4).c_str(), nullptr, 16);
          at_ += 4;
          out += code < 0x80 ? static_cast<char>(code) : '?';
          break;
        }
        default: throw Fail("unknown escape in a string");
      }
    }
  }

  JsonValue Value(int depth) {
    // The root has depth 0, so a value at depth 64 is still read and one at 65 fails.
    if (depth > kMaxDepth) throw Fail("nested too deeply");
    Space();
    JsonValue v;
    // Taken after the spaces and before the value, so an object over several lines keeps the line
    // of its opening brace.
    v.line = line_;
    if (at_ >= s_.size()) throw Fail("the JSON text ends early");
    const char c = s_[at_];
    if (c == '{') {
      ++at_;
      v.kind = JsonValue::Kind::Object;
      if (Take('}')) return v;
      do {
        Space();
        const std::string key = String();
        Expect(':');
        // A repeated key replaces the earlier member.
        v.members[key] = Value(depth + 1);
      } while (Take(','));
      Expect('}');
    } else if (c == '[') {
      ++at_;
      v.kind = JsonValue::Kind::Array;
      if (Take(']')) return v;
      do v.items.push_back(Value(depth + 1));
      while (Take(','));
      Expect(']');
    } else if (c == '"') {
      v.kind = JsonValue::Kind::String;
      v.text = String();
    } else if (Word("true") || Word("false")) {
      v.kind = JsonValue::Kind::Bool;
      // c was read before Word moved the position, so it still tells the two words apart.
      v.boolean = c == 't';
    } else if (Word("null")) {
      v.kind = JsonValue::Kind::Null;
    } else {
      const char* begin = s_.c_str() + at_;
      char* end = nullptr;
      v.number = std::strtod(begin, &end);
      // No progress means no number, as after the comma in "[1,]"; an overflow such as 1e999 gives
      // infinity and is refused too.
      if (end == begin || !std::isfinite(v.number)) throw Fail("expected a JSON value");
      v.kind = JsonValue::Kind::Number;
      at_ += static_cast<size_t>(end - begin);
    }
    return v;
  }

  const std::string& s_;
  const std::string& name_;
  size_t at_ = 0;
  size_t line_ = 1;
};

}  // namespace

const JsonValue* JsonValue::Find(const std::string& key) const {
  const auto it = members.find(key);
  return it == members.end() ? nullptr : &it->second;
}

JsonValue ParseJson(const std::string& text, const std::string& name) {
  return Parser(text, name).Document();
}

}  // namespace analysis
