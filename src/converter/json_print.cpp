#include "converter/json_print.h"

#include <cstdint>
#include <vector>

#include "common/utf8.h"

namespace talvorin {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_surrogate(std::uint32_t cp) { return cp >= 0xD800 && cp <= 0xDFFF; }

// Reads and writes at once: the output grows as the input is read, and the only
// memory kept besides them is one closing bracket per open container.
class Reprinter {
 public:
  explicit Reprinter(std::string_view text) : in_(text) { out_.reserve(text.size() + text.size() / 2); }

  std::string run() {
    if (in_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
    for (;;) {
      if (value()) continue;  // a container opened: its first member is due
      if (!after_value()) break;
    }
    skip_space();
    if (!at_end()) fail("Unexpected text after the JSON value", pos_);
    return std::move(out_);
  }

 private:
  bool at_end() const { return pos_ >= in_.size(); }

  void skip_space() {
    while (!at_end() && (in_[pos_] == ' ' || in_[pos_] == '\t' || in_[pos_] == '\n' || in_[pos_] == '\r')) ++pos_;
  }

  void new_line() {
    out_ += '\n';
    out_.append(2 * open_.size(), ' ');
  }

  // One value; or, returning true, the opening of a container that has members,
  // with the first member's name read when it is an object.
  bool value() {
    skip_space();
    if (at_end()) fail("Expecting a value", pos_);
    const char c = in_[pos_];
    if (c == '{' || c == '[') {
      if (open_.size() >= kMaxJsonDepth)
        fail("Nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels", pos_);
      const char close = c == '{' ? '}' : ']';
      ++pos_;
      out_ += c;
      skip_space();
      if (!at_end() && in_[pos_] == close) {
        ++pos_;
        out_ += close;
        return false;
      }
      open_.push_back(close);
      new_line();
      if (close == '}') member_name();
      return true;
    }
    if (c == '"') {
      string();
    } else if (c == '-' || is_digit(c)) {
      number();
    } else {
      literal();
    }
    return false;
  }

  void literal() {
    for (std::string_view word : {"true", "false", "null"}) {
      if (in_.substr(pos_, word.size()) == word) {
        pos_ += word.size();
        out_ += word;
        return;
      }
    }
    fail("Expecting a value", pos_);
  }

  // After a value: closes finished containers and reads the next member's comma
  // (and name). False when the outermost value is complete.
  bool after_value() {
    for (;;) {
      if (open_.empty()) return false;
      skip_space();
      const char close = open_.back();
      if (!at_end() && in_[pos_] == ',') {
        ++pos_;
        out_ += ',';
        new_line();
        if (close == '}') member_name();
        return true;
      }
      if (!at_end() && in_[pos_] == close) {
        ++pos_;
        open_.pop_back();
        new_line();
        out_ += close;
        continue;
      }
      fail(close == '}' ? "Expecting ',' or '}'" : "Expecting ',' or ']'", pos_);
    }
  }

  void member_name() {
    skip_space();
    if (at_end() || in_[pos_] != '"') fail("Expecting a member name in double quotes", pos_);
    string();
    skip_space();
    if (at_end() || in_[pos_] != ':') fail("Expecting ':' after the member name", pos_);
    ++pos_;
    out_ += ": ";
  }

  void number() {
    const std::size_t start = pos_;
    if (in_[pos_] == '-') ++pos_;
    if (at_end() || !is_digit(in_[pos_])) fail("Invalid number", pos_);
    if (in_[pos_] == '0')
      ++pos_;
    else
      digits();
    if (!at_end() && in_[pos_] == '.') {
      ++pos_;
      if (at_end() || !is_digit(in_[pos_])) fail("Invalid number", pos_);
      digits();
    }
    if (!at_end() && (in_[pos_] == 'e' || in_[pos_] == 'E')) {
      ++pos_;
      if (!at_end() && (in_[pos_] == '+' || in_[pos_] == '-')) ++pos_;
      if (at_end() || !is_digit(in_[pos_])) fail("Invalid number", pos_);
      digits();
    }
    out_.append(in_.substr(start, pos_ - start));
  }

  void digits() {
    while (!at_end() && is_digit(in_[pos_])) ++pos_;
  }

  void string() {
    const std::size_t start = pos_++;
    out_ += '"';
    for (;;) {
      std::size_t run = pos_;
      while (run < in_.size() && in_[run] != '"' && in_[run] != '\\' && static_cast<unsigned char>(in_[run]) >= 0x20)
        ++run;
      out_.append(in_.substr(pos_, run - pos_));
      pos_ = run;
      if (at_end()) fail("Unterminated string", start);
      const char c = in_[pos_];
      if (c == '"') {
        ++pos_;
        out_ += '"';
        return;
      }
      if (c != '\\') fail("Invalid control character in string", pos_);
      escape(start);
    }
  }

  // The escape at pos_, inside the string that starts at string_start.
  void escape(std::size_t string_start) {
    if (pos_ + 1 >= in_.size()) fail("Unterminated string", string_start);
    std::uint32_t cp = 0;
    switch (const char e = in_[pos_ + 1]) {
      case '"':
      case '\\':
      case '/': cp = static_cast<std::uint32_t>(e); break;
      case 'b': cp = '\b'; break;
      case 'f': cp = '\f'; break;
      case 'n': cp = '\n'; break;
      case 'r': cp = '\r'; break;
      case 't': cp = '\t'; break;
      case 'u': return unicode_escape();
      default: fail("Invalid escape", pos_);
    }
    pos_ += 2;
    write_code_point(cp);
  }

  // "\uXXXX", a pair of them for a character beyond the first plane.
  void unicode_escape() {
    std::uint32_t cp = hex4(pos_ + 2);
    pos_ += 6;
    if (cp >= 0xD800 && cp <= 0xDBFF && in_.substr(pos_, 2) == "\\u") {
      const std::uint32_t low = hex4(pos_ + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        pos_ += 6;
      }
    }
    write_code_point(cp);
  }

  std::uint32_t hex4(std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      const int h = at + i < in_.size() ? hex_value(in_[at + i]) : -1;
      if (h < 0) fail("Invalid \\uXXXX escape", at - 2);
      v = v << 4 | static_cast<std::uint32_t>(h);
    }
    return v;
  }

  void write_code_point(std::uint32_t cp) {
    static const char* const kHex = "0123456789abcdef";
    switch (cp) {
      case '"': out_ += "\\\""; return;
      case '\\': out_ += "\\\\"; return;
      case '\n': out_ += "\\n"; return;
      case '\r': out_ += "\\r"; return;
      case '\t': out_ += "\\t"; return;
      case '\b': out_ += "\\b"; return;
      case '\f': out_ += "\\f"; return;
      default: break;
    }
    // A lone surrogate is no character: it stays the escape it was written as.
    if (cp < 0x20 || is_surrogate(cp)) {
      out_ += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out_ += kHex[(cp >> shift) & 0xF];
    } else {
      utf8::append_code_point(cp, out_);
    }
  }

  // Lines end with LF, CR LF or a lone CR; columns count characters, not bytes.
  [[noreturn]] void fail(const std::string& what, std::size_t at) const {
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < at && i < in_.size(); ++i) {
      const char c = in_[i];
      if (c == '\n' || (c == '\r' && (i + 1 >= in_.size() || in_[i + 1] != '\n'))) {
        ++line;
        column = 1;
      } else if (c != '\r' && (static_cast<unsigned char>(c) & 0xC0) != 0x80) {
        ++column;
      }
    }
    throw JsonSyntaxError(what + " at line " + std::to_string(line) + ", column " + std::to_string(column));
  }

  std::string_view in_;
  std::size_t pos_ = 0;
  std::string out_;
  std::vector<char> open_;  // the closing bracket of each open container
};

}  // namespace

std::string reprint_json(std::string_view text) { return Reprinter(text).run(); }

}  // namespace talvorin
