#include <algorithm>
#include <optional>
#include <regex>
#include <vector>

#include "backends/markdown-converter/additions.h"
#include "backends/markdown-converter/cmark_tree.h"
#include "common/strings.h"

namespace talvorin::backends::markdown {

namespace {

struct Attributes {
  std::string id;
  std::vector<std::string> classes;
  std::vector<std::pair<std::string, std::string>> others;

  void add(const Attributes& more) {
    if (!more.id.empty()) id = more.id;
    classes.insert(classes.end(), more.classes.begin(), more.classes.end());
    others.insert(others.end(), more.others.begin(), more.others.end());
  }
  bool empty() const { return id.empty() && classes.empty() && others.empty(); }

  std::string html() const {
    std::string out;
    if (!id.empty()) out += " id=\"" + escape_attribute(id) + "\"";
    if (!classes.empty()) out += " class=\"" + escape_attribute(join(classes, " ")) + "\"";
    for (const auto& [key, value] : others) out += " " + key + "=\"" + escape_attribute(value) + "\"";
    return out;
  }
};

// std::regex recurses once per character it matches: text longer than this is no
// attribute list and is not matched at all.
constexpr std::size_t kLongestList = 1000;

// The inside of "{...}": #id, .class and key=value (the value bare or quoted).
std::optional<Attributes> parse_attributes(const std::string& inside) {
  if (inside.size() > kLongestList) return std::nullopt;
  static const std::regex item(R"re(\s*(?:#([^\s#.="']+)|\.([^\s#.="']+)|([A-Za-z_:][-A-Za-z0-9_:.]*)=(?:"([^"]*)"|'([^']*)'|([^\s"']+))))re");
  Attributes attributes;
  auto it = inside.cbegin();
  std::smatch m;
  while (std::regex_search(it, inside.cend(), m, item, std::regex_constants::match_continuous)) {
    if (m[1].matched) attributes.id = m[1];
    else if (m[2].matched) attributes.classes.push_back(m[2]);
    else attributes.others.emplace_back(m[3], m[4].matched ? m[4] : m[5].matched ? m[5] : m[6]);
    it = m[0].second;
  }
  if (std::string(it, inside.cend()).find_first_not_of(" \t") != std::string::npos) return std::nullopt;
  if (attributes.empty()) return std::nullopt;
  return attributes;
}

// The text of the run of text nodes that ends the node's children, and the run.
std::string trailing_text(cmark_node* parent, std::vector<cmark_node*>& run) {
  for (cmark_node* n = cmark_node_last_child(parent); is_type(n, CMARK_NODE_TEXT); n = cmark_node_previous(n))
    run.insert(run.begin(), n);
  std::string text;
  for (cmark_node* n : run) text += literal(n);
  return text;
}

// Cuts the last `count` characters off the run of text nodes.
void cut_tail(std::vector<cmark_node*>& run, std::size_t count) {
  while (count > 0 && !run.empty()) {
    cmark_node* last = run.back();
    std::string text = literal(last);
    if (text.size() <= count) {
      count -= text.size();
      cmark_node_free(last);
      run.pop_back();
    } else {
      text.resize(text.size() - count);
      cmark_node_set_literal(last, text.c_str());
      count = 0;
    }
  }
}

// The text of the run of text nodes that follows the node, and the run.
std::string leading_text(cmark_node* node, std::vector<cmark_node*>& run) {
  for (cmark_node* n = cmark_node_next(node); is_type(n, CMARK_NODE_TEXT); n = cmark_node_next(n)) run.push_back(n);
  std::string text;
  for (cmark_node* n : run) text += literal(n);
  return text;
}

// Cuts the first `count` characters off the run of text nodes.
void cut_head(std::vector<cmark_node*>& run, std::size_t count) {
  for (cmark_node* first : run) {
    if (count == 0) break;
    std::string text = literal(first);
    const std::size_t cut = std::min(count, text.size());
    cmark_node_set_literal(first, text.substr(cut).c_str());
    count -= cut;
  }
}

// "{...}" written directly after an inline element, taken out of the text.
std::optional<Attributes> take_following_list(cmark_node* element) {
  std::vector<cmark_node*> run;
  const std::string text = leading_text(element, run);
  if (text.empty() || text[0] != '{') return std::nullopt;
  const std::size_t close = text.find('}');
  if (close == std::string::npos || text.find('{', 1) < close) return std::nullopt;
  std::string inside = text.substr(1, close - 1);
  if (!inside.empty() && inside[0] == ':') inside.erase(0, 1);
  auto attributes = parse_attributes(inside);
  if (attributes) cut_head(run, close + 1);
  return attributes;
}

// Links, images, emphasis and code spans: the list of a reference definition (whose
// marker leaves the address here) and the list written after the element.
void inline_attributes(cmark_node* element, const ReferenceAttributes& references, Placeholders& placeholders) {
  Attributes attributes;
  const cmark_node_type type = cmark_node_get_type(element);
  if (type == CMARK_NODE_LINK || type == CMARK_NODE_IMAGE) {
    const char* raw = cmark_node_get_url(element);
    std::string url = raw ? raw : "";
    for (const auto& [marker, list] : references) {
      if (url.size() < marker.size() || url.compare(url.size() - marker.size(), marker.size(), marker) != 0) continue;
      url.resize(url.size() - marker.size());
      cmark_node_set_url(element, url.c_str());
      if (auto from_definition = parse_attributes(list)) attributes.add(*from_definition);
      break;
    }
  }
  if (auto written = take_following_list(element)) attributes.add(*written);
  // An image's description is its alt text: no tags, nor placeholders, go there.
  if (attributes.empty() || inside(element, CMARK_NODE_IMAGE)) return;
  insert_before(element, html_inline(placeholders.add_attributes(attributes.html())));
}

// "# Title {#id .class}": at least one blank before the list.
void heading_attributes(cmark_node* heading, cmark_node* bin) {
  static const std::regex tail(R"([ \t]+\{:?[ \t]*([^}\n \t][^}\n]*)\}[ \t]*$)");
  std::vector<cmark_node*> run;
  std::string text = trailing_text(heading, run);
  if (text.find_last_not_of(" \t") == std::string::npos || text[text.find_last_not_of(" \t")] != '}') return;
  if (text.size() > kLongestList) text.erase(0, text.size() - kLongestList);
  std::smatch m;
  if (!std::regex_search(text, m, tail)) return;
  auto attributes = parse_attributes(m[1]);
  if (!attributes) return;
  cut_tail(run, static_cast<std::size_t>(m.length(0)));
  const std::string level = std::to_string(cmark_node_get_heading_level(heading));
  replace_keeping_children(heading, custom_block("<h" + level + attributes->html() + ">", "</h" + level + ">"), bin);
}

// A paragraph whose last line is "{: ...}" alone.
void paragraph_attributes(cmark_node* paragraph, cmark_node* bin) {
  static const std::regex line(R"(^[ \t]*\{:?[ \t]*([^}\n \t][^}\n]*)\}[ \t]*$)");
  std::vector<cmark_node*> run;
  const std::string text = trailing_text(paragraph, run);
  cmark_node* before = run.empty() ? nullptr : cmark_node_previous(run.front());
  if (!is_type(before, CMARK_NODE_SOFTBREAK) || text.find('{') == std::string::npos || text.size() > kLongestList)
    return;
  std::smatch m;
  if (!std::regex_match(text, m, line)) return;
  auto attributes = parse_attributes(m[1]);
  if (!attributes) return;
  cut_tail(run, text.size());
  cmark_node_free(before);
  replace_keeping_children(paragraph, custom_block("<p" + attributes->html() + ">", "</p>"), bin);
}

// "``` {.python #example}": the first class is the language.
void code_attributes(cmark_node* code) {
  static const std::regex info(R"(^\s*\{:?\s*([^}]*)\}\s*$)");
  const char* raw = cmark_node_get_fence_info(code);
  const std::string text = raw ? raw : "";
  std::smatch m;
  if (text.size() > kLongestList || !std::regex_match(text, m, info)) return;
  auto attributes = parse_attributes(m[1]);
  const std::string language = attributes && !attributes->classes.empty() ? attributes->classes.front() : "";
  cmark_node_set_fence_info(code, language.c_str());
}

}  // namespace

std::string take_reference_attributes(std::string_view source, const std::string& address_marker_prefix,
                                      ReferenceAttributes& lists) {
  // [label]: address "title" {list}: 1 the line up to the address, 2 the address,
  // 3 the title with the blanks before it, 4 the inside of the list.
  static const std::regex definition(
      R"re(^( {0,3}\[(?:[^\]\\]|\\.)+\]:[ \t]*)(<[^<>]*>|[^ \t<][^ \t]*))re"
      R"re(((?:[ \t]+(?:"[^"]*"|'[^']*'|\([^()]*\)))?)[ \t]+\{:?([^{}]*)\}[ \t]*$)re");
  std::string kept;
  FenceTracker fences;
  for (std::size_t start = 0; start < source.size();) {
    std::size_t end = source.find('\n', start);
    end = end == std::string_view::npos ? source.size() : end + 1;
    const std::string_view line = source.substr(start, end - start);
    start = end;
    const std::string bare(line.substr(0, line.find_last_not_of("\r\n") + 1));
    std::smatch m;
    if (fences.in_code(line) || bare.size() > 2 * kLongestList || bare.find("]:") == std::string::npos ||
        bare.find('{') == std::string::npos || !std::regex_match(bare, m, definition) || !parse_attributes(m[4])) {
      kept += line;
      continue;
    }
    const std::string marker = address_marker_prefix + std::to_string(lists.size());
    lists[marker] = m[4];
    std::string address = m[2];
    address.insert(address[0] == '<' ? address.size() - 1 : address.size(), marker);
    kept += m.str(1) + address + m.str(3) + std::string(line.substr(bare.size()));
  }
  return kept;
}

void add_attribute_lists(cmark_node* document, cmark_node* bin, const ReferenceAttributes& references,
                         Placeholders& placeholders) {
  for (cmark_node* heading : nodes_of_type(document, CMARK_NODE_HEADING)) heading_attributes(heading, bin);
  for (cmark_node* paragraph : nodes_of_type(document, CMARK_NODE_PARAGRAPH)) paragraph_attributes(paragraph, bin);
  for (cmark_node* code : nodes_of_type(document, CMARK_NODE_CODE_BLOCK)) code_attributes(code);
  for (cmark_node_type type : {CMARK_NODE_LINK, CMARK_NODE_IMAGE, CMARK_NODE_EMPH, CMARK_NODE_STRONG, CMARK_NODE_CODE})
    for (cmark_node* element : nodes_of_type(document, type)) inline_attributes(element, references, placeholders);
}

}  // namespace talvorin::backends::markdown
