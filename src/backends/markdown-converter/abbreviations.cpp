/*
 * Lifts abbreviation definition lines out of the Markdown source into a map, then wraps whole-word
 * uses of them in abbr tags in the parsed tree. take_abbreviations comes first, on the source, and
 * returns what is left for parsing; add_abbreviations then needs the filled map and the tree. It
 * replaces text nodes alone, so code spans and raw HTML stay as they are.
 */
#include <algorithm>
#include <optional>
#include <regex>
#include <vector>

#include "backends/markdown-converter/additions.h"
#include "backends/markdown-converter/cmark_tree.h"
#include "common/strings.h"

namespace talvorin::backends::markdown {

namespace {

// Letters, digits, '_' and every non-ASCII byte count as word characters.
bool word_char(char c) {
  // A plain char may be signed, and bytes from 0x80 up would then compare as negative.
  const auto u = static_cast<unsigned char>(c);
  return u >= 0x80 || u == '_' || (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

struct Use {
  std::size_t at = 0;
  const std::pair<const std::string, std::string>* abbreviation = nullptr;
};

// The first whole-word use of any abbreviation from `from` on (longest first at a tie).
std::optional<Use> first_use(const std::string& text, std::size_t from, const Abbreviations& abbreviations) {
  std::optional<Use> best;
  for (const auto& entry : abbreviations) {
    const std::string& word = entry.first;
    // Hits inside longer words are passed over: for HTML in "HTML5 HTML" the hit at 0 fails
    // because 5 follows, and the one at 6 counts.
    for (std::size_t at = text.find(word, from); at != std::string::npos; at = text.find(word, at + 1)) {
      const bool starts = at == 0 || !word_char(text[at - 1]);
      const bool ends = at + word.size() == text.size() || !word_char(text[at + word.size()]);
      if (!starts || !ends) continue;
      if (!best || at < best->at || (at == best->at && word.size() > best->abbreviation->first.size()))
        best = Use{at, &entry};
      break;
    }
  }
  return best;
}

void mark_uses(cmark_node* text_node_, const Abbreviations& abbreviations) {
  const std::string text = literal(text_node_);
  std::size_t done = 0;
  // New nodes line up behind the old one, which has to stay in the tree as their anchor until the
  // end.
  cmark_node* last = text_node_;
  auto append = [&last](cmark_node* node) {
    insert_after(last, node);
    last = node;
  };
  bool changed = false;
  while (auto use = first_use(text, done, abbreviations)) {
    const auto& [word, title] = *use->abbreviation;
    // In "Use HTML now" the use is at 4, so "Use " goes in first, done becomes 8 and " now" is
    // left for after the loop.
    if (use->at > done) append(text_node(text.substr(done, use->at - done)));
    append(html_inline("<abbr title=\"" + escape_attribute(title) + "\">"));
    append(text_node(word));
    append(html_inline("</abbr>"));
    done = use->at + word.size();
    changed = true;
  }
  if (!changed) return;
  if (done < text.size()) append(text_node(text.substr(done)));
  cmark_node_free(text_node_);
}

}  // namespace

std::string take_abbreviations(std::string_view source, Abbreviations& abbreviations) {
  static const std::regex definition(R"(^ {0,3}\*\[([^\]]+)\]:[ \t]*(.*?)[ \t]*$)");
  constexpr std::size_t kLongestDefinition = 2000;  // std::regex recurses once per character
  std::string kept;
  FenceTracker fences;
  std::size_t start = 0;
  while (start < source.size()) {
    std::size_t end = source.find('\n', start);
    end = end == std::string_view::npos ? source.size() : end + 1;
    const std::string line(source.substr(start, end - start));
    std::string bare = line;
    while (!bare.empty() && (bare.back() == '\n' || bare.back() == '\r')) bare.pop_back();
    std::smatch m;
    // in_code keeps state from line to line, so it stands first in the condition and sees every
    // line.
    if (!fences.in_code(bare) && bare.find("*[") != std::string::npos && bare.size() <= kLongestDefinition &&
        std::regex_match(bare, m, definition)) {
      // A later definition of the same abbreviation replaces the earlier one.
      abbreviations[m[1]] = m[2];
    } else {
      kept += line;
    }
    start = end;
  }
  return kept;
}

// The text nodes are collected before any is replaced, so words already wrapped are not searched
// again.
void add_abbreviations(cmark_node* document, const Abbreviations& abbreviations) {
  if (abbreviations.empty()) return;
  // An image's text is its alt attribute: no markup there.
  for (cmark_node* text : nodes_of_type(document, CMARK_NODE_TEXT))
    if (!inside(text, CMARK_NODE_IMAGE)) mark_uses(text, abbreviations);
}

}  // namespace talvorin::backends::markdown
