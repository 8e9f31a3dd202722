/*
 * Finds the HTML elements whose start tag has a markdown attribute, together with their end tags.
 * find_markdown_elements scans the text once, skipping fenced code, comments and raw text content,
 * and has read_start_tag take each start tag apart. Open elements wait on a stack per name until
 * an end tag of that name closes the innermost one. Results come in the order of their start tags,
 * and an element left open has no end tag.
 */
#include "backends/markdown-converter/html_tags.h"

#include <map>

#include "backends/markdown-converter/additions.h"

namespace talvorin::backends::markdown {

namespace {

bool letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool name_char(char c) { return letter(c) || (c >= '0' && c <= '9') || c == '-'; }
bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool one_of(std::string_view name, std::initializer_list<std::string_view> names) {
  for (std::string_view n : names)
    if (n == name) return true;
  return false;
}

// Elements that never have an end tag.
bool void_element(std::string_view name) {
  return one_of(name, {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "param", "source",
                       "track", "wbr"});
}

// Elements whose content is text up to their end tag, whatever it looks like.
bool raw_text_element(std::string_view name) { return one_of(name, {"script", "style", "pre", "textarea"}); }

// Where `</name` (any letter case) next stands from `from`, followed by a space, '>' or '/'.
std::size_t find_end_tag_of(std::string_view text, std::size_t from, std::string_view name) {
  for (std::size_t at = text.find("</", from); at != std::string_view::npos; at = text.find("</", at + 2)) {
    const std::size_t after = at + 2 + name.size();
    if (after <= text.size() && lower(text.substr(at + 2, name.size())) == name &&
        (after == text.size() || space(text[after]) || text[after] == '>' || text[after] == '/'))
      return at;
  }
  return std::string_view::npos;
}

}  // namespace

// Expects '<' at `at`. Text that is no complete start tag returns before valid is set, with end
// past `at`, so a caller that goes on from end always advances.
StartTag read_start_tag(std::string_view text, std::size_t at) {
  StartTag tag;
  tag.end = at + 1;
  std::size_t i = at + 1;
  if (i >= text.size() || !letter(text[i])) return tag;
  while (i < text.size() && name_char(text[i])) ++i;
  tag.name = lower(text.substr(at + 1, i - at - 1));
  std::size_t markdown_from = 0, markdown_to = 0;
  while (true) {
    // Where the blanks before an attribute begin, so that removing the attribute can take them
    // along.
    const std::size_t gap = i;
    while (i < text.size() && space(text[i])) ++i;
    tag.end = i;
    if (i >= text.size()) return tag;
    if (text[i] == '>' || text.compare(i, 2, "/>") == 0) {
      tag.self_closing = text[i] == '/';
      tag.end = i + (tag.self_closing ? 2 : 1);
      break;
    }
    if (i == gap) return tag;  // attributes stand apart
    const std::size_t name_start = i;
    while (i < text.size() && !space(text[i]) && text[i] != '"' && text[i] != '\'' && text[i] != '>' &&
           text[i] != '/' && text[i] != '=')
      ++i;
    // A stray quote, slash or equals sign stands where a name should; end goes past it.
    if (i == name_start) {
      tag.end = i + 1;
      return tag;
    }
    const std::string attribute = lower(text.substr(name_start, i - name_start));
    std::string value;
    // Looks ahead with j while i stays after the name: without an equals sign the value is empty
    // and the blanks are left for the next round.
    std::size_t j = i;
    while (j < text.size() && space(text[j])) ++j;
    if (j < text.size() && text[j] == '=') {
      ++j;
      while (j < text.size() && space(text[j])) ++j;
      if (j < text.size() && (text[j] == '"' || text[j] == '\'')) {
        const std::size_t close = text.find(text[j], j + 1);
        if (close == std::string_view::npos) {
          tag.end = text.size();  // an open quote runs to the end, as in a browser
          return tag;
        }
        value = text.substr(j + 1, close - j - 1);
        i = close + 1;
      } else {
        const std::size_t value_start = j;
        // A slash belongs to an unquoted value, so class=a/ before the closing bracket gives "a/"
        // and the tag is not self-closing.
        while (j < text.size() && !space(text[j]) && text[j] != '>' && text[j] != '"' && text[j] != '\'' &&
               text[j] != '<' && text[j] != '=' && text[j] != '`')
          ++j;
        if (j == value_start) {
          tag.end = j;
          return tag;
        }
        value = text.substr(value_start, j - value_start);
        i = j;
      }
    }
    // Only the first markdown attribute counts, even with an empty value.
    if (attribute == "markdown" && !tag.markdown) {
      tag.markdown = value;
      markdown_from = gap;
      markdown_to = i;
    }
  }
  tag.valid = true;
  tag.without_markdown = std::string(text.substr(at, tag.end - at));
  // The range was measured in text, hence the shift by `at`. From div class="a" markdown="1" this
  // leaves div class="a", without a blank at the end.
  if (tag.markdown) tag.without_markdown.erase(markdown_from - at, markdown_to - markdown_from);
  return tag;
}

std::vector<MarkdownElement> find_markdown_elements(std::string_view text) {
  std::vector<MarkdownElement> found;
  // Per element name, the open elements: an index into `found`, or -1 for one
  // without the attribute.
  std::map<std::string, std::vector<long>> open;
  FenceTracker fences;
  std::size_t at = 0;
  bool line_start = true;
  while (at < text.size()) {
    // Fences are checked only where the scan reaches a line start; lines that begin inside a tag,
    // comment or raw text are jumped over and do not reach the tracker.
    if (line_start) {
      std::size_t end = text.find('\n', at);
      end = end == std::string_view::npos ? text.size() : end + 1;
      if (fences.in_code(text.substr(at, end - at))) {
        at = end;
        continue;
      }
      line_start = false;
    }
    const std::size_t p = text.find_first_of("<\n", at);
    if (p == std::string_view::npos) break;
    if (text[p] == '\n') {
      at = p + 1;
      line_start = true;
      continue;
    }
    if (text.compare(p, 4, "<!--") == 0) {
      const std::size_t close = text.find("-->", p + 4);
      // An unclosed comment hides the rest, so the scan ends with what was found so far.
      if (close == std::string_view::npos) break;
      at = close + 3;
      continue;
    }
    if (p + 1 < text.size() && text[p + 1] == '/') {
      std::size_t i = p + 2;
      while (i < text.size() && name_char(text[i])) ++i;
      const auto stack = open.find(lower(text.substr(p + 2, i - p - 2)));
      const std::size_t close = text.find('>', i);
      if (close == std::string_view::npos) break;
      // An end tag whose name has no open element is ignored. A -1 on top is popped without a
      // result: with a plain div inside a marked one, the first end tag removes the -1 and the
      // second closes the marked div.
      if (stack != open.end() && !stack->second.empty()) {
        if (stack->second.back() >= 0) found[static_cast<std::size_t>(stack->second.back())].end_tag = {{p, close + 1}};
        stack->second.pop_back();
      }
      at = close + 1;
      continue;
    }
    StartTag tag = read_start_tag(text, p);
    at = tag.end;
    if (!tag.valid) continue;
    // Tags inside raw text must not be read as elements, so the scan jumps to the matching end
    // tag. Without one it stops, and the element is not reported.
    if (raw_text_element(tag.name) && !tag.self_closing) {
      const std::size_t close = find_end_tag_of(text, tag.end, tag.name);
      const std::size_t close_end = close == std::string_view::npos ? close : text.find('>', close);
      if (close_end == std::string_view::npos) break;
      if (tag.markdown) found.push_back({p, tag, {{close, close_end + 1}}});
      at = close_end + 1;
      continue;
    }
    long index = -1;
    if (tag.markdown) {
      index = static_cast<long>(found.size());
      found.push_back({p, tag, std::nullopt});
    }
    // Void and self-closing elements wait for no end tag; pushing them would take the end tag of
    // an outer element with the same name.
    if (!tag.self_closing && !void_element(tag.name)) open[tag.name].push_back(index);
  }
  return found;
}

}  // namespace talvorin::backends::markdown
