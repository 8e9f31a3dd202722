// The text of an RTF document, as a reader sees it on the page.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace talvorin {

// The paragraphs of an RTF document in UTF-8, in reading order, blank ones left out.
// Within a paragraph '\n' is a line break and '\t' a tab; the cells of a table row
// are one paragraph, the cells separated by tabs. Footnotes follow the body as
// paragraphs of their own, numbered "[1]", "[2]", ... in both places.
//
// Read: the text of the body and of every formatting group; \'hh in the code page of
// the font in use (its \fcharset or \cpg) or else of the document (\ansicpg, \mac,
// \pc, \pca; 1252 by default); \uN with its \ucN fallback skipped, surrogate pairs
// joined; \~ \_ \- \{ \} \\; \par, \line, \tab, \page, \sect, \row, \cell and the
// named punctuation (\emdash, \lquote, \bullet, ...); field results; list numbers;
// footnotes (\footnote, also as \*\footnote).
// Left out: the font, colour, style, list and revision tables, \info, every other \*
// destination, pictures and \bin data, headers and footers, field instructions,
// annotations, index and contents entries, hidden text (\v).
// Raw 8-bit bytes are read as UTF-8 when the whole input is valid UTF-8, and in the
// code page otherwise. Groups nested deeper than a thousand levels are left out with
// everything they hold.
//
// Input that does not begin with "{\rtf" is plain text: each line a paragraph,
// bytes that are not UTF-8 dropped.
std::vector<std::string> rtf_paragraphs(std::string_view rtf);

}  // namespace talvorin
