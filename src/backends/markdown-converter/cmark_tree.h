// Small helpers for reshaping a cmark-gfm document tree.
#pragma once

#include <cmark-gfm.h>

#include <string>
#include <string_view>
#include <vector>

namespace talvorin::backends::markdown {

// Every node of the given type below root, in document order.
std::vector<cmark_node*> nodes_of_type(cmark_node* root, cmark_node_type type);

// A block node that renders as enter, its children, exit.
cmark_node* custom_block(const std::string& enter, const std::string& exit);
cmark_node* text_node(std::string_view text);
// Inline HTML, written out as it is. Unlike a custom inline node it may stand in a
// table cell.
cmark_node* html_inline(std::string_view html);

// Puts node after (or before) sibling; a node the parent cannot hold is freed.
void insert_after(cmark_node* sibling, cmark_node* node);
void insert_before(cmark_node* sibling, cmark_node* node);

// Moves the children of from, first to last (or up to before `end`), to the end of to.
void move_children(cmark_node* from, cmark_node* to, cmark_node* end = nullptr);
// Block nodes hold the text that their inline children's literals point into, so a
// block taken out of the tree is kept in `bin` (a detached node freed after
// rendering) instead of being freed.
void discard(cmark_node* block, cmark_node* bin);
// Puts replacement where node is, takes over node's children and discards node.
void replace_keeping_children(cmark_node* node, cmark_node* replacement, cmark_node* bin);

std::string literal(cmark_node* node);
bool is_type(cmark_node* node, cmark_node_type type);
// Whether a node of the type holds node, at any depth.
bool inside(cmark_node* node, cmark_node_type type);

}  // namespace talvorin::backends::markdown
