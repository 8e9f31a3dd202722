// JSON text re-printed with two-blank indentation, in one pass and without a tree:
// members keep their file order (duplicates included), numbers keep the characters
// they were written with (a 30-digit integer stays 30 digits), strings are
// re-escaped with only the quote, the backslash and control characters escaped.
// Nesting is bounded, so a hostile file can exhaust neither the stack nor the page.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace talvorin {

inline constexpr std::size_t kMaxJsonDepth = 1000;

// The reader's description with the line and column it concerns, both from 1
// ("Expecting ',' or '}' at line 3, column 5").
class JsonSyntaxError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The one JSON value in text, re-printed; no line break at the end. A UTF-8
// byte-order mark before the value is skipped. Throws JsonSyntaxError.
std::string reprint_json(std::string_view text);

}  // namespace talvorin
