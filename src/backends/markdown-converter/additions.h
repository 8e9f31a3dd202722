// What Markdown Extra has and cmark-gfm lacks, added on cmark-gfm's document tree
// (or, for Markdown inside HTML blocks, on the source before parsing). Blocks taken
// out of the tree go to `bin` (see discard()).
#pragma once

#include <cmark-gfm.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace talvorin::backends::markdown {

// Term lines followed by lines that begin with ": " become <dl> with <dt> and <dd>;
// a following group, or a definition after a blank line, joins the list.
void add_definition_lists(cmark_node* document, cmark_node* bin);

// "{: #id .class key=value}" (the colon may be left out) at the end of a heading, on
// the last line of a paragraph, or as the info string of a fenced code block (whose
// first class then names the language).
void add_attribute_lists(cmark_node* document, cmark_node* bin);

// Abbreviation -> its expansion, from "*[HTML]: Hyper Text Markup Language" lines.
using Abbreviations = std::map<std::string, std::string>;
// Takes the definition lines out of the source (fenced code excepted) into abbreviations.
std::string take_abbreviations(std::string_view source, Abbreviations& abbreviations);
// Every whole-word use in text becomes <abbr title="...">.
void add_abbreviations(cmark_node* document, const Abbreviations& abbreviations);

// An HTML element whose opening tag starts a line and carries markdown="1" (or
// "block", or "span") has its content converted as Markdown by convert. The element
// is left in the source as a placeholder comment line; returned are the source and
// the placeholders' HTML, to be put in after rendering.
struct MarkdownBlocks {
  std::string source;
  std::map<std::string, std::string> html_by_placeholder;
};
MarkdownBlocks take_markdown_blocks(std::string_view source, const std::function<std::string(std::string_view)>& convert);

// Lines as the block parser sees them, with fenced code blocks told apart.
class FenceTracker {
 public:
  // Whether the line belongs to a fenced code block (its fences included).
  bool in_code(std::string_view line);

 private:
  char fence_char_ = 0;
  std::size_t fence_length_ = 0;
};

}  // namespace talvorin::backends::markdown
