// HTML tags in Markdown source, read by hand in one forward pass: the source is
// untrusted and may be large, so nothing here backtracks or rescans.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvorin::backends::markdown {

struct StartTag {
  bool valid = false;
  std::size_t end = 0;  // just past the tag; when it is no tag, where reading goes on
  std::string name;     // lower case
  bool self_closing = false;
  std::optional<std::string> markdown;  // the value of its markdown attribute
  std::string without_markdown;         // the tag as written, without that attribute
};

// The start tag at text[at], which is '<'.
StartTag read_start_tag(std::string_view text, std::size_t at);

struct MarkdownElement {
  std::size_t start = 0;  // of its start tag
  StartTag tag;
  // Its end tag, from '<' to just past '>'; none when it is not closed.
  std::optional<std::pair<std::size_t, std::size_t>> end_tag;
};

// Every element whose start tag carries a markdown attribute, in source order, with
// the end tag that closes it (elements of the same name nested inside it counted).
// Fenced code, comments and the raw text of script, style, pre and textarea are
// passed over.
std::vector<MarkdownElement> find_markdown_elements(std::string_view text);

}  // namespace talvorin::backends::markdown
