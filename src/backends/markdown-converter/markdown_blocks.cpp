#include "backends/markdown-converter/additions.h"
#include "backends/markdown-converter/html_tags.h"

namespace talvorin::backends::markdown {

namespace {

// Elements whose content is a run of text rather than blocks.
bool holds_text(const std::string& tag) {
  static const char* const kTags[] = {"p", "h1", "h2", "h3", "h4", "h5", "h6", "li", "dd",
                                      "dt", "td", "th", "legend", "address"};
  for (const char* t : kTags)
    if (tag == t) return true;
  return false;
}

bool blank(std::string_view line) { return line.find_first_not_of(" \t\r\n") == std::string_view::npos; }

// A line that cmark-gfm begins an HTML block with: at most three blanks, then a start
// or end tag. Its content, up to the next blank line, passes through as it is.
bool starts_html_block(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && i < 4 && line[i] == ' ') ++i;
  if (i > 3 || i >= line.size() || line[i] != '<') return false;
  if (i + 1 < line.size() && line[i + 1] == '/') ++i;
  const char first = i + 1 < line.size() ? line[i + 1] : '\0';
  return (first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z');
}

// The lines of text without the indentation they all share, so that content indented
// to match its HTML is not taken for code.
std::string dedent(std::string_view text) {
  std::string_view common;
  bool first = true;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    end = end == std::string_view::npos ? text.size() : end + 1;
    const std::string_view line = text.substr(at, end - at);
    at = end;
    if (blank(line)) continue;
    const std::string_view indent = line.substr(0, line.find_first_not_of(" \t"));
    if (first) common = indent;
    std::size_t same = 0;
    while (same < common.size() && same < indent.size() && common[same] == indent[same]) ++same;
    common = common.substr(0, same);
    first = false;
  }
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    end = end == std::string_view::npos ? text.size() : end + 1;
    const std::string_view line = text.substr(at, end - at);
    if (!blank(line)) out += line.substr(common.size());
    else if (line.back() == '\n') out += '\n';
    at = end;
  }
  return out;
}

// Text content has no blocks: no line of it is indented code.
std::string without_indentation(std::string_view text) {
  std::string out;
  bool line_start = true;
  for (char c : text) {
    if (line_start && (c == ' ' || c == '\t')) continue;
    out += c;
    line_start = c == '\n';
  }
  return out;
}

// Takes the content of "<p markdown="1">...</p>" out of its single paragraph.
std::string unwrap_paragraph(std::string html) {
  while (!html.empty() && html.back() == '\n') html.pop_back();
  if (html.rfind("<p>", 0) == 0 && html.size() >= 7 && html.compare(html.size() - 4, 4, "</p>") == 0 &&
      html.find("<p>", 3) == std::string::npos)
    return html.substr(3, html.size() - 7);
  return html;
}

}  // namespace

std::string take_markdown_blocks(std::string_view text, Placeholders& placeholders, const ConvertMarkdown& convert) {
  const std::vector<MarkdownElement> elements = find_markdown_elements(text);
  if (elements.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  if (!convert) {
    std::size_t at = 0;
    for (const MarkdownElement& element : elements) {
      out += text.substr(at, element.start - at);
      out += element.tag.without_markdown;
      at = element.tag.end;
    }
    return out + std::string(text.substr(at));
  }
  FenceTracker fences;
  auto next = elements.begin();
  bool in_html = false;     // within an HTML block that cmark-gfm passes through
  bool block_line = false;  // on the line that began that block
  std::size_t line_begin = 0;
  bool line_start = true;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    end = end == std::string_view::npos ? text.size() : end + 1;
    if (line_start) {
      const std::string_view line = text.substr(at, end - at);
      line_begin = at;
      block_line = false;
      if (fences.in_code(line) || blank(line)) {
        in_html = false;
      } else if (!in_html && starts_html_block(line)) {
        in_html = block_line = true;
      }
      if (!in_html) {
        out += line;
        at = end;
        continue;
      }
      line_start = false;
    }
    while (next != elements.end() && next->start < at) ++next;
    if (next == elements.end() || next->start >= end) {
      out += text.substr(at, end - at);
      at = end;
      line_start = true;
      continue;
    }
    const MarkdownElement& element = *next;
    out += text.substr(at, element.start - at);
    if (!element.end_tag || element.tag.markdown == "0") {  // the attribute goes; the content stays as written
      out += element.tag.without_markdown;
      at = element.tag.end;
      continue;
    }
    const auto [close_at, close_end] = *element.end_tag;
    const std::string_view content = text.substr(element.tag.end, close_at - element.tag.end);
    const std::string& mode = *element.tag.markdown;
    const bool as_text = mode == "span" || (mode != "block" && holds_text(element.tag.name));
    const std::string inner =
        as_text ? unwrap_paragraph(convert(without_indentation(content))) : "\n" + convert(dedent(content));
    const std::string_view end_tag = text.substr(close_at, close_end - close_at);
    out += placeholders.add_html(element.tag.without_markdown + inner + std::string(end_tag));
    at = close_end;
    const bool whole_block = block_line && text.find_first_not_of(' ', line_begin) == element.start;
    if (whole_block) {
      // The placeholder is an HTML block of one line; what followed the end tag on its
      // line goes on as a line of its own.
      out += '\n';
      line_start = true;
      in_html = false;
    }
  }
  return out;
}

}  // namespace talvorin::backends::markdown
