#include <cctype>
#include <cstdio>
#include <random>
#include <regex>

#include "backends/markdown-converter/additions.h"

namespace talvorin::backends::markdown {

namespace {

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Elements whose content is a run of text rather than blocks.
bool holds_text(const std::string& tag) {
  static const char* const kTags[] = {"p", "h1", "h2", "h3", "h4", "h5", "h6", "dt", "td", "th", "legend", "address"};
  for (const char* t : kTags)
    if (tag == t) return true;
  return false;
}

// Where the element's closing tag starts and ends, counting nested elements of the
// same name; npos when it is not closed.
std::pair<std::size_t, std::size_t> closing_tag(const std::string& text, std::size_t from, const std::string& tag) {
  const std::regex either("<(/?)" + tag + R"((?=[\s>/])[^>]*>)", std::regex::icase);
  int depth = 1;
  for (auto it = std::sregex_iterator(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), either);
       it != std::sregex_iterator(); ++it) {
    const auto& m = *it;
    const bool closing = m[1].length() > 0;
    const bool self_closing = !closing && m.str(0).size() >= 2 && m.str(0)[m.str(0).size() - 2] == '/';
    if (closing) --depth;
    else if (!self_closing) ++depth;
    if (depth == 0) {
      const std::size_t at = from + static_cast<std::size_t>(m.position(0));
      return {at, at + static_cast<std::size_t>(m.length(0))};
    }
  }
  return {std::string::npos, std::string::npos};
}

// Takes the content of "<p markdown="1">...</p>" out of its single paragraph.
std::string unwrap_paragraph(std::string html) {
  while (!html.empty() && html.back() == '\n') html.pop_back();
  if (html.rfind("<p>", 0) == 0 && html.size() >= 7 && html.compare(html.size() - 4, 4, "</p>") == 0 &&
      html.find("<p>", 3) == std::string::npos)
    return html.substr(3, html.size() - 7);
  return html;
}

std::string nonce() {
  std::random_device device;
  std::uniform_int_distribution<unsigned long long> any;
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", any(device));
  return text;
}

}  // namespace

MarkdownBlocks take_markdown_blocks(std::string_view source, const std::function<std::string(std::string_view)>& convert) {
  static const std::regex opening(
      R"re(^ {0,3}<([A-Za-z][A-Za-z0-9-]*)((?:\s[^>]*?)?)\s+markdown\s*=\s*(?:"(1|block|span)"|'(1|block|span)'|(1|block|span))([^>]*)>)re");
  MarkdownBlocks result;
  const std::string text(source);
  const std::string token = nonce();
  FenceTracker fences;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    std::string line = text.substr(start, end - start);
    std::smatch m;
    const bool candidate = line.find("markdown") != std::string::npos;  // spares the regex most lines
    if (fences.in_code(line) || !candidate || !std::regex_search(line, m, opening)) {
      result.source += line;
      start = end;
      continue;
    }
    const std::string tag = lower(m[1]);
    const std::string mode = m[3].matched ? m[3] : m[4].matched ? m[4] : m[5];
    const std::size_t content_start = start + static_cast<std::size_t>(m.length(0));
    const auto [close_at, close_end] = closing_tag(text, content_start, tag);
    if (close_at == std::string::npos) {
      result.source += line;
      start = end;
      continue;
    }
    const std::string content = text.substr(content_start, close_at - content_start);
    const bool as_text = mode == "span" || (mode == "1" && holds_text(tag));
    const std::string inner = as_text ? unwrap_paragraph(convert(content)) : "\n" + convert(content);
    const std::string placeholder = "<!--talvorin-markdown-" + token + "-" + std::to_string(result.html_by_placeholder.size()) + "-->";
    result.html_by_placeholder[placeholder] =
        "<" + m.str(1) + m.str(2) + m.str(6) + ">" + inner + text.substr(close_at, close_end - close_at);
    result.source += m.str(0).substr(0, m.str(0).find('<')) + placeholder + "\n";
    // Whatever follows the closing tag on its line goes on as a line of its own.
    std::size_t after = close_end;
    std::size_t line_end = text.find('\n', after);
    line_end = line_end == std::string::npos ? text.size() : line_end + 1;
    const std::string rest = text.substr(after, line_end - after);
    if (rest.find_first_not_of(" \t\r\n") != std::string::npos) result.source += rest;
    start = line_end;
  }
  return result;
}

}  // namespace talvorin::backends::markdown
