// docx-reader: the body of a Word document (DOCX) as paragraphs and tables.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace talvorin::backends {

struct DocxParagraph {
  std::string text;
  // The name of the paragraph's style as the document's styles define it ("Heading 2"
  // for the style id Heading2); the default paragraph style's name when it names none.
  std::string style;
};

struct DocxTable {
  // Each row's cells; each cell holds the text of its paragraphs, one line each.
  std::vector<std::vector<std::string>> rows;
};

// One paragraph or table of the body.
using DocxBlock = std::variant<DocxParagraph, DocxTable>;

struct DocxDocument {
  // The paragraphs and tables of the main body, in document order.
  std::vector<DocxBlock> body;
};

class DocxReader {
 public:
  static constexpr std::string_view name = "docx-reader";
  virtual ~DocxReader() = default;

  // Reads the body of the DOCX file at path:
  // - paragraphs standing in the body, also inside content controls, with the text of
  //   their runs, hyperlinks, smart tags, inserted text and field results; deleted
  //   text, field instructions, text boxes, drawings and ruby annotations are left out.
  //   A tab is "\t"; a line, page or column break is "\n".
  // - tables standing in the body, each row with every cell of the grid: a cell that
  //   spans n columns gives its text and then n - 1 empty cells, a cell that continues
  //   a vertical merge is empty, and columns a row skips are empty cells. Tables
  //   nested in cells are not read.
  // Throws std::runtime_error with the reason and the path when the file is not a
  // readable Word document, or inflates or holds beyond sane bounds.
  virtual DocxDocument read(const std::string& path) = 0;
};

}  // namespace talvorin::backends
