#include <optional>
#include <regex>
#include <vector>

#include "backends/markdown-converter/additions.h"
#include "backends/markdown-converter/cmark_tree.h"

namespace talvorin::backends::markdown {

namespace {

struct Attributes {
  std::string id;
  std::vector<std::string> classes;
  std::vector<std::pair<std::string, std::string>> others;

  std::string html() const {
    std::string out;
    if (!id.empty()) out += " id=\"" + escape_html(id) + "\"";
    if (!classes.empty()) {
      std::string joined;
      for (const auto& c : classes) joined += (joined.empty() ? "" : " ") + c;
      out += " class=\"" + escape_html(joined) + "\"";
    }
    for (const auto& [key, value] : others) out += " " + key + "=\"" + escape_html(value) + "\"";
    return out;
  }
};

// The inside of "{...}": #id, .class and key=value (the value bare or quoted).
std::optional<Attributes> parse_attributes(const std::string& inside) {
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
  if (attributes.id.empty() && attributes.classes.empty() && attributes.others.empty()) return std::nullopt;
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

// "# Title {#id .class}": at least one blank before the list.
void heading_attributes(cmark_node* heading, cmark_node* bin) {
  static const std::regex tail(R"([ \t]+\{:?[ \t]*([^}\n \t][^}\n]*)\}[ \t]*$)");
  std::vector<cmark_node*> run;
  const std::string text = trailing_text(heading, run);
  if (text.find_last_not_of(" \t") == std::string::npos || text[text.find_last_not_of(" \t")] != '}') return;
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
  if (!is_type(before, CMARK_NODE_SOFTBREAK) || text.find('{') == std::string::npos) return;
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
  if (!std::regex_match(text, m, info)) return;
  auto attributes = parse_attributes(m[1]);
  const std::string language = attributes && !attributes->classes.empty() ? attributes->classes.front() : "";
  cmark_node_set_fence_info(code, language.c_str());
}

}  // namespace

void add_attribute_lists(cmark_node* document, cmark_node* bin) {
  for (cmark_node* heading : nodes_of_type(document, CMARK_NODE_HEADING)) heading_attributes(heading, bin);
  for (cmark_node* paragraph : nodes_of_type(document, CMARK_NODE_PARAGRAPH)) paragraph_attributes(paragraph, bin);
  for (cmark_node* code : nodes_of_type(document, CMARK_NODE_CODE_BLOCK)) code_attributes(code);
}

}  // namespace talvorin::backends::markdown
