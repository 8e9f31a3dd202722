// The text a paragraph shows, taken from the markup a caller hands over.
#pragma once

#include <string>
#include <string_view>

namespace talvorin::backends::layout {

// Appends the shown text of markup to out: "&amp;", "&lt;" and "&gt;" become their
// characters, runs of white space one blank, white space at either end is dropped,
// and what no font can show (control characters other than white space, a
// byte-order mark, noncharacters, bytes that are not UTF-8) is left out.
void append_paragraph_text(std::string_view markup, std::string& out);

}  // namespace talvorin::backends::layout
