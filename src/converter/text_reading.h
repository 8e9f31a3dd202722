// Reading a file as text, and the paragraphs that text and markup converters make
// of its lines.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_bytes.h"

namespace talvorin {

namespace backends {
class FlowDocument;
}

// The whole file as UTF-8, byte sequences that are not valid UTF-8 dropped. Throws
// std::runtime_error with the system's reason and the path when it cannot be read.
std::string read_text_file(const std::string& path);

// The first count lines of the file, read no further than they reach, as UTF-8
// with invalid byte sequences dropped; lines end as for_each_line ends them.
std::vector<std::string> read_first_lines(const std::string& path, std::size_t count);

// Drops every byte sequence that is not valid UTF-8.
std::string drop_invalid_utf8(std::string_view bytes);
void drop_invalid_utf8_in_place(std::string& bytes);

// Calls take(line) for each line, lines ended by CR LF, a lone CR or LF.
void for_each_line(std::string_view text, const std::function<void(std::string_view)>& take);
std::vector<std::string_view> split_lines(std::string_view text);

// Every line that is not blank becomes an escaped body paragraph followed by a
// 0.1-inch space; blank lines add nothing.
void add_paragraphs_from_lines(backends::FlowDocument& document, std::string_view text);

// Each paragraph's lines (split at '\n') as body paragraphs one under the other, then
// a 0.1-inch space; blank lines add nothing.
void add_paragraphs(backends::FlowDocument& document, const std::vector<std::string>& paragraphs);

}  // namespace talvorin
