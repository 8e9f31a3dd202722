// markdown-converter: Markdown text to an HTML fragment.
#pragma once

#include <string>
#include <string_view>

namespace talvorin::backends {

class MarkdownConverter {
 public:
  static constexpr std::string_view name = "markdown-converter";
  virtual ~MarkdownConverter() = default;

  // CommonMark with tables, strikethrough, autolinks, fenced code blocks (marked with
  // "language-..." classes only), footnotes, definition lists, abbreviations,
  // attribute lists and Markdown inside HTML blocks marked markdown="1". HTML written
  // in the Markdown passes through.
  virtual std::string to_html(std::string_view markdown) = 0;
};

}  // namespace talvorin::backends
