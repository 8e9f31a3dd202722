// Minimal DOCX packages built by the tests: the parts a word processor writes, with
// a body and styles of the test's choosing.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/zip_writer.h"

namespace talvorin::test {

inline constexpr const char* kWordNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// <w:p> in the style with this id (none when empty) holding one run of text (markup).
std::string paragraph_xml(const std::string& style_id, const std::string& text);
// <w:tbl> of rows of cells, each cell one paragraph of text (markup).
std::string table_xml(const std::vector<std::vector<std::string>>& rows);
// word/document.xml with this body content.
std::string document_xml(const std::string& body);

// Paragraph styles by (id, name); the first is the default.
std::string styles_xml(const std::vector<std::pair<std::string, std::string>>& styles);
// Normal (default), Title, Heading 1, Heading 2, Heading 8, TOC Heading, Heading 1 Char
// and Text Body, each with an id that has no blanks.
std::string standard_styles_xml();

// The parts of a package: content types, relationships, the document and its styles.
std::vector<ZipPart> docx_parts(const std::string& document, const std::string& styles = standard_styles_xml());

// Writes a package of docx_parts(document_xml(body)) and returns its path.
std::string write_docx(const std::string& path, const std::string& body);

}  // namespace talvorin::test
