// Small text helpers, byte-wise and locale-free.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace talvorin {

std::string to_lower(std::string_view text);
std::string to_upper(std::string_view text);
bool contains(std::string_view text, std::string_view part);
// Empty, or nothing but blanks, tabs and line ends.
bool is_blank(std::string_view text);
// Words separated by runs of white space.
std::vector<std::string> split_words(std::string_view text);
// The parts with sep between each two.
std::string join(const std::vector<std::string>& parts, std::string_view sep);
// Replaces every occurrence of from (not empty) in text.
std::string replace_all(std::string text, std::string_view from, std::string_view to);

// "&" -> "&amp;", then "<" -> "&lt;", then ">" -> "&gt;": text made safe as layout
// markup and as HTML text.
std::string escape_markup(std::string_view text);
// The same and '"' -> "&quot;": a value for an HTML attribute in double quotes.
std::string escape_attribute(std::string_view text);

}  // namespace talvorin
