// What Markdown Extra has and cmark-gfm lacks, added on cmark-gfm's document tree
// (or, for Markdown inside HTML blocks, on the source before parsing). Blocks taken
// out of the tree go to `bin` (see discard()).
#pragma once

#include <cmark-gfm.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "backends/markdown-converter/placeholders.h"

namespace talvorin::backends::markdown {

// Term lines followed by lines that begin with ": " become <dl> with <dt> and <dd>;
// a following group, or a definition after a blank line, joins the list.
void add_definition_lists(cmark_node* document, cmark_node* bin);

// Attribute lists on reference definitions, "[id]: /url "Title" {.class #id}": the
// list is taken off the line (cmark-gfm would not read it as a definition with it)
// and the address carries a marker, address_marker_prefix and a number, until the
// tree is built.
using ReferenceAttributes = std::map<std::string, std::string>;  // address marker -> list
std::string take_reference_attributes(std::string_view source, const std::string& address_marker_prefix,
                                      ReferenceAttributes& lists);

// "{: #id .class key=value}" (the colon may be left out) at the end of a heading, on
// the last line of a paragraph, as the info string of a fenced code block (whose
// first class then names the language), and right after a link, image, emphasis or
// code span; links and images also get the list of their reference definition. The
// inline elements' attributes go in through placeholders.
void add_attribute_lists(cmark_node* document, cmark_node* bin, const ReferenceAttributes& references,
                         Placeholders& placeholders);

// Abbreviation -> its expansion, from "*[HTML]: Hyper Text Markup Language" lines.
using Abbreviations = std::map<std::string, std::string>;
// Takes the definition lines out of the source (fenced code excepted) into abbreviations.
std::string take_abbreviations(std::string_view source, Abbreviations& abbreviations);
// Every whole-word use in text becomes <abbr title="...">.
void add_abbreviations(cmark_node* document, const Abbreviations& abbreviations);

// An HTML element in an HTML block whose start tag carries markdown="1" (or "block",
// or "span"), at any depth, has its content converted as Markdown by convert and
// the attribute taken off; markdown="0" only takes the attribute off. The element
// waits in the returned source as a placeholder. Without convert (nesting too deep)
// every element only loses the attribute.
using ConvertMarkdown = std::function<std::string(std::string_view)>;
std::string take_markdown_blocks(std::string_view source, Placeholders& placeholders, const ConvertMarkdown& convert);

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
