/*
 * Turns paragraphs with lines that start with a colon and a blank into dl blocks, moving the
 * inline nodes over rather than copying them. Paragraphs are handled in document order, and the
 * lists made so far are remembered, so a paragraph right after such a list can join it. For each
 * paragraph the lines are first classified, then a list is found or made, and then the lines are
 * dealt out into dt and dd blocks.
 */
#include <set>
#include <vector>

#include "backends/markdown-converter/additions.h"
#include "backends/markdown-converter/cmark_tree.h"

namespace talvorin::backends::markdown {

namespace {

// Whether each line of a paragraph (lines split at soft breaks) begins with ": ".
std::vector<bool> definition_markers(cmark_node* paragraph) {
  // A line that opens with another inline node, such as emphasis, is not marked.
  auto marked = [](cmark_node* first) {
    if (!is_type(first, CMARK_NODE_TEXT)) return false;
    const std::string text = literal(first);
    return text.size() >= 2 && text[0] == ':' && (text[1] == ' ' || text[1] == '\t');
  };
  std::vector<bool> markers;
  cmark_node* child = cmark_node_first_child(paragraph);
  if (child) markers.push_back(marked(child));
  // A soft break with nothing after it starts no line. split_into counts lines by the same test,
  // so its line numbers fit this vector.
  for (; child; child = cmark_node_next(child))
    if (is_type(child, CMARK_NODE_SOFTBREAK) && cmark_node_next(child)) markers.push_back(marked(cmark_node_next(child)));
  return markers;
}

void strip_marker(cmark_node* text) {
  const std::string value = literal(text);
  // The search starts at 1 to step over the colon; text with only blanks after it becomes empty.
  const auto start = value.find_first_not_of(" \t", 1);
  cmark_node_set_literal(text, start == std::string::npos ? "" : value.substr(start).c_str());
}

class DefinitionLists {
 public:
  explicit DefinitionLists(cmark_node* bin) : bin_(bin) {}

  void run(cmark_node* document) {
    for (cmark_node* paragraph : nodes_of_type(document, CMARK_NODE_PARAGRAPH)) convert(paragraph);
  }

 private:
  void convert(cmark_node* paragraph) {
    const std::vector<bool> markers = definition_markers(paragraph);
    // The index of the first marked line, which is also the number of term lines: "Term", ": one"
    // gives 1.
    std::size_t first = 0;
    while (first < markers.size() && !markers[first]) ++first;
    if (first == markers.size()) return;

    cmark_node* previous = cmark_node_previous(paragraph);
    // Only lists made in this run are in the set, so other custom blocks are not joined.
    cmark_node* list = lists_.count(previous) ? previous : nullptr;
    if (first == 0 && !list) {
      // Definitions after a blank line: their terms are the paragraph before.
      if (!is_type(previous, CMARK_NODE_PARAGRAPH)) return;
      list = new_list_before(previous);
      // With SIZE_MAX as first, every line lies before the first definition and becomes a term of
      // its own.
      split_into(previous, std::vector<bool>(definition_markers(previous).size(), false), SIZE_MAX, list);
    }
    if (!list) list = new_list_before(paragraph);
    split_into(paragraph, markers, first, list);
  }

  cmark_node* new_list_before(cmark_node* node) {
    cmark_node* list = custom_block("<dl>", "</dl>");
    cmark_node_insert_before(node, list);
    lists_.insert(list);
    return list;
  }

  // Moves the paragraph's lines into the list and frees it: lines before `first`
  // are terms, each marked line starts a definition, unmarked lines after it
  // continue that definition.
  void split_into(cmark_node* paragraph, const std::vector<bool>& markers, std::size_t first,
                         cmark_node* list) {
    // The dt or dd being filled; null makes the next node open a new one. With first at 1, the
    // lines "Term", ": one", "more", ": two" give one dt, a dd holding "one" and "more", and a dd
    // holding "two".
    cmark_node* item = nullptr;
    std::size_t line = 0;
    bool line_start = true;
    for (cmark_node* node = cmark_node_first_child(paragraph); node;) {
      // Taken now because the node is moved or freed below.
      cmark_node* next = cmark_node_next(node);
      if (is_type(node, CMARK_NODE_SOFTBREAK) && next) {
        ++line;
        line_start = true;
        if (item && line > first && !markers[line]) {
          cmark_node_append_child(item, node);  // a continuation line keeps its break
        } else {
          cmark_node_free(node);
          item = nullptr;
        }
        node = next;
        continue;
      }
      if (!item) {
        const bool term = line < first;
        item = term ? custom_block("<dt>", "</dt>") : custom_block("<dd>", "</dd>");
        cmark_node_append_child(list, item);
      }
      if (line_start && line >= first && markers[line]) strip_marker(node);
      line_start = false;
      cmark_node_append_child(item, node);
      node = next;
    }
    discard(paragraph, bin_);
  }

  cmark_node* bin_;
  std::set<cmark_node*> lists_;
};

}  // namespace

void add_definition_lists(cmark_node* document, cmark_node* bin) { DefinitionLists(bin).run(document); }

}  // namespace talvorin::backends::markdown
