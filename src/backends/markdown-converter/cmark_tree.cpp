/*
 * Wraps cmark-gfm's node calls so that tree changes need few checks for null or refused
 * insertions. Nodes made here are detached until an insert or append gives them to a tree, and
 * blocks taken out of the tree move to a bin the caller supplies.
 */
#include "backends/markdown-converter/cmark_tree.h"

namespace talvorin::backends::markdown {

// Collecting first lets callers reshape the tree while they go through the result, which would
// upset a running iterator. Root itself is included if it has the type.
std::vector<cmark_node*> nodes_of_type(cmark_node* root, cmark_node_type type) {
  std::vector<cmark_node*> found;
  cmark_iter* it = cmark_iter_new(root);
  for (cmark_event_type event; (event = cmark_iter_next(it)) != CMARK_EVENT_DONE;) {
    cmark_node* node = cmark_iter_get_node(it);
    if (event == CMARK_EVENT_ENTER && cmark_node_get_type(node) == type) found.push_back(node);
  }
  cmark_iter_free(it);
  return found;
}

cmark_node* custom_block(const std::string& enter, const std::string& exit) {
  cmark_node* node = cmark_node_new(CMARK_NODE_CUSTOM_BLOCK);
  cmark_node_set_on_enter(node, enter.c_str());
  cmark_node_set_on_exit(node, exit.c_str());
  return node;
}

namespace {
cmark_node* literal_node(cmark_node_type type, std::string_view text) {
  cmark_node* node = cmark_node_new(type);
  // A view need not end in a null byte, which the C call relies on, hence the copy.
  cmark_node_set_literal(node, std::string(text).c_str());
  return node;
}
}  // namespace

cmark_node* text_node(std::string_view text) { return literal_node(CMARK_NODE_TEXT, text); }

cmark_node* html_inline(std::string_view html) { return literal_node(CMARK_NODE_HTML_INLINE, html); }

// The caller gives node up either way: the tree takes it, or it is freed.
void insert_after(cmark_node* sibling, cmark_node* node) {
  if (!cmark_node_insert_after(sibling, node)) cmark_node_free(node);
}

void insert_before(cmark_node* sibling, cmark_node* node) {
  if (!cmark_node_insert_before(sibling, node)) cmark_node_free(node);
}

void move_children(cmark_node* from, cmark_node* to, cmark_node* end) {
  for (cmark_node* child = cmark_node_first_child(from); child && child != end;) {
    // Read before the append, which changes the child's sibling links.
    cmark_node* next = cmark_node_next(child);
    cmark_node_append_child(to, child);  // unlinks it from `from`
    child = next;
  }
}

void discard(cmark_node* block, cmark_node* bin) {
  cmark_node_unlink(block);
  cmark_node_append_child(bin, block);
}

void replace_keeping_children(cmark_node* node, cmark_node* replacement, cmark_node* bin) {
  // The children leave first, so only the emptied node goes to the bin.
  move_children(node, replacement);
  cmark_node_replace(node, replacement);
  discard(node, bin);
}

std::string literal(cmark_node* node) {
  const char* text = cmark_node_get_literal(node);
  return text ? text : "";
}

// Null counts as no match, so a missing sibling or parent can be passed in directly.
bool is_type(cmark_node* node, cmark_node_type type) { return node && cmark_node_get_type(node) == type; }

bool inside(cmark_node* node, cmark_node_type type) {
  for (cmark_node* up = cmark_node_parent(node); up; up = cmark_node_parent(up))
    if (is_type(up, type)) return true;
  return false;
}

}  // namespace talvorin::backends::markdown
