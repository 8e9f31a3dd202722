/*
 * Pulls the document part through one forward-only XML reader and builds a DocxDocument from it.
 * The root element fixes the Word namespace that later name tests compare with; from there the
 * blocks of the body go to paragraph or table handlers, which call themselves for wrappers such as
 * content controls. A handler starts with the reader on an element's start and must leave it on
 * that element's end, or its caller loses its place among the siblings. Open fields and the
 * running memory count belong to the whole body, so they carry over from one paragraph or cell to
 * the next.
 */
#include "backends/docx-reader/body_reader.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <set>

#include "backends/common/package_xml.h"
#include "backends/docx-reader/wordml.h"

namespace talvorin::backends::docx {

namespace {

// Elements of a paragraph whose content is not the paragraph's text: properties,
// deleted and moved-away text, field instructions, drawings and text boxes, ruby
// annotations, content-control properties.
const std::set<std::string_view, std::less<>> kNotText = {
    "rPr",       "del",     "moveFrom", "delText", "instrText", "delInstrText", "txbxContent", "drawing",
    "pict",      "object",  "rt",       "sdtPr",   "sdtEndPr",  "fldData",      "customXmlPr", "smartTagPr"};

// Word has at most 63 columns; a larger span is not believed.
constexpr int kMaxSpan = 64;

// A count of grid columns, at least `least`.
int columns_value(const std::optional<std::string>& value, int least) {
  // Missing, non-numeric or overflowing values give `least`; a number outside the range is
  // clamped, so with least 1, "3" gives 3, "0" gives 1 and "500" gives 64. Callers can therefore
  // cast the result to an unsigned size.
  int n = least;
  if (!value || std::from_chars(value->data(), value->data() + value->size(), n).ec != std::errc()) return least;
  return std::clamp(n, least, kMaxSpan);
}

// Serves one document: the reader cannot go back, and read() gives its result away. The package
// and the styles are held by reference and must outlive it.
class BodyReader {
 public:
  BodyReader(zip::Package& package, const std::string& part, const StyleNames& styles)
      : package_(package), part_(part), reader_(package, part), styles_(styles) {}

  DocxDocument read() {
    // Passes over whatever precedes the root element, such as comments. If the input ends first,
    // the type test below fails and the part is refused.
    while (reader_.next() && reader_.type() != XML_READER_TYPE_ELEMENT) {
    }
    const auto ns = std::find(kWordNamespaces.begin(), kWordNamespaces.end(), reader_.namespace_uri());
    if (reader_.type() != XML_READER_TYPE_ELEMENT || reader_.local_name() != "document" || ns == kWordNamespaces.end())
      throw package_.error(part_ + " is not a WordprocessingML document");
    // This view points into the constant namespace table, not into the reader, so it stays valid
    // as the reader moves on.
    word_ = *ns;
    for_each_child([&] {
      if (word("body"))
        read_blocks();
      else
        skip_element();
    });
    return std::move(document_);
  }

 private:
  // Compares with the root's namespace only, so a transitional document's elements are not matched
  // in their strict form, or the other way round.
  bool word(std::string_view name) const {
    return reader_.local_name() == name && reader_.namespace_uri() == word_;
  }
  bool compatibility(std::string_view name) const {
    return reader_.local_name() == name && reader_.namespace_uri() == kMarkupCompatibilityNs;
  }

  // With the reader on an element's start: calls visit() with the reader on each child
  // element, which leaves it on that child's end; returns on the element's end.
  void for_each_child(const std::function<void()>& visit) {
    // An empty element such as <w:p/> gets no end event. Without this return the loop would run on
    // through its siblings, looking for an end that never comes.
    if (reader_.is_empty_element()) return;
    const int depth = reader_.depth();
    while (reader_.next()) {
      // A start and its end have the same depth, so the ends of deeper elements do not stop the
      // loop.
      if (reader_.type() == XML_READER_TYPE_END_ELEMENT && reader_.depth() == depth) return;
      if (reader_.type() == XML_READER_TYPE_ELEMENT) visit();
    }
  }

  void skip_element() {
    // The empty visit leaves the reader where it is, so the descendants go by one after another
    // until the end at the starting depth.
    for_each_child([] {});
  }

  // Paragraphs and tables of the body, also inside content controls and custom XML.
  void read_blocks() {
    for_each_child([&] {
      if (word("p")) {
        add(read_paragraph());
      } else if (word("tbl")) {
        add(read_table());
      } else if (word("sdt") || word("sdtContent") || word("customXml") || compatibility("AlternateContent") ||
                 compatibility("Fallback")) {
        // Blocks inside wrappers join the body at their place in document order. The Choice branch
        // of AlternateContent is skipped below, so its content does not appear beside the
        // Fallback's.
        read_blocks();
      } else {
        skip_element();
      }
    });
  }

  DocxParagraph read_paragraph() {
    DocxParagraph paragraph;
    std::string style_id;
    if (!reader_.is_empty_element()) {
      const int depth = reader_.depth();
      // Unlike for_each_child, this walks all depths in one flat loop: an element that no branch
      // skips is simply entered, which is how text nested in runs and hyperlinks is reached.
      while (reader_.next()) {
        if (reader_.type() == XML_READER_TYPE_END_ELEMENT && reader_.depth() == depth) break;
        if (reader_.type() != XML_READER_TYPE_ELEMENT) continue;
        if (reader_.namespace_uri() != word_) {
          // Markup compatibility: the fallback is what a reader of plain WordprocessingML takes.
          if (!compatibility("AlternateContent") && !compatibility("Fallback")) skip_element();
        } else if (word("pPr")) {
          // Properties are read apart from the text because "tab" also names a tab stop here,
          // which must not become a tab character. Only direct children count, so a pStyle nested
          // in a record of earlier properties is passed over.
          for_each_child([&] {
            if (word("pStyle")) style_id = reader_.attribute(word_, "val").value_or("");
            skip_element();
          });
        } else if (kNotText.count(reader_.local_name())) {
          skip_element();
        } else if (word("t")) {
          add_text(paragraph.text, element_text());
        } else if (word("tab") || word("ptab")) {
          add_text(paragraph.text, "\t");
        } else if (word("br") || word("cr")) {
          add_text(paragraph.text, "\n");
        } else if (word("noBreakHyphen")) {
          add_text(paragraph.text, "-");
        } else if (word("fldChar")) {
          field_mark(reader_.attribute(word_, "fldCharType").value_or(""));
        }
        // Anything else (runs, hyperlinks, smart tags, inserted text, simple fields,
        // inline content controls) holds text further down.
      }
    }
    // Without a pStyle the id is still empty, which yields the default style's name.
    paragraph.style = styles_.of(style_id);
    return paragraph;
  }

  std::string element_text() {
    std::string text;
    if (reader_.is_empty_element()) return text;
    const int depth = reader_.depth();
    while (reader_.next()) {
      const int type = reader_.type();
      if (type == XML_READER_TYPE_END_ELEMENT && reader_.depth() == depth) break;
      // Whitespace nodes count as well: a run may hold nothing but the space between two words.
      if (type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_CDATA || type == XML_READER_TYPE_WHITESPACE ||
          type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE)
        text += reader_.value();
    }
    return text;
  }

  // Complex fields: between "begin" and "separate" stands the instruction, between
  // "separate" and "end" the result. Fields nest and may span paragraphs.
  void field_mark(std::string_view kind) {
    // instructions_ is the number of true entries in fields_. With a field nested in another's
    // instruction, two begins make it 2 and the inner separate 1, so the inner result stays hidden
    // too; the outer separate brings it to 0 and text shows again.
    if (kind == "begin") {
      fields_.push_back(true);
      ++instructions_;
    } else if (kind == "separate" && !fields_.empty() && fields_.back()) {
      fields_.back() = false;
      --instructions_;
    } else if (kind == "end" && !fields_.empty()) {
      // A field may end without a separate; its instruction must then be uncounted here, or all
      // later text would be dropped.
      if (fields_.back()) --instructions_;
      fields_.pop_back();
    }
  }

  void add_text(std::string& to, std::string_view text) {
    if (instructions_ > 0) return;
    to += text;
    hold(text.size());
  }

  DocxTable read_table() {
    DocxTable table;
    read_rows(table);
    return table;
  }

  void read_rows(DocxTable& table) {
    for_each_child([&] {
      if (word("tr")) {
        table.rows.push_back(read_row());
      } else if (word("sdt") || word("sdtContent") || word("customXml")) {
        // Rows inside wrappers are appended to the same table, not to a nested one.
        read_rows(table);
      } else {
        skip_element();
      }
    });
  }

  std::vector<std::string> read_row() {
    std::vector<std::string> cells;
    int before = 0, after = 0;
    read_cells(cells, before, after);
    // Pads the row so that its cells line up with the grid: gridBefore 2, three single cells and
    // gridAfter 1 give six strings, of which the first two and the last are empty.
    cells.insert(cells.begin(), static_cast<std::size_t>(before), std::string());
    cells.resize(cells.size() + static_cast<std::size_t>(after));
    hold((before + after) * sizeof(std::string));
    return cells;
  }

  void read_cells(std::vector<std::string>& cells, int& before, int& after) {
    for_each_child([&] {
      if (word("tc")) {
        read_cell(cells);
      } else if (word("trPr")) {
        for_each_child([&] {
          if (word("gridBefore")) before = columns_value(reader_.attribute(word_, "val"), 0);
          if (word("gridAfter")) after = columns_value(reader_.attribute(word_, "val"), 0);
          skip_element();
        });
      } else if (word("sdt") || word("sdtContent") || word("customXml")) {
        // The counts go down by reference, so wrapped cells and row properties still act on the
        // one row.
        read_cells(cells, before, after);
      } else {
        skip_element();
      }
    });
  }

  void read_cell(std::vector<std::string>& cells) {
    int span = 1;
    bool continued = false;
    std::string text;
    bool first = true;
    // Has a name so that it can pass itself on for wrapped content. It captures locals by
    // reference and must not outlive this call.
    std::function<void()> visit = [&] {
      if (word("tcPr")) {
        for_each_child([&] {
          if (word("gridSpan")) span = columns_value(reader_.attribute(word_, "val"), 1);
          // A merge element without a value means "continue"; only "restart" begins a merged area
          // and keeps its text.
          if (word("vMerge") || word("hMerge")) continued = reader_.attribute(word_, "val").value_or("continue") != "restart";
          skip_element();
        });
      } else if (word("p")) {
        const DocxParagraph paragraph = read_paragraph();
        // The flag, not an empty text, tells the first paragraph, so a leading empty paragraph
        // still leaves its line break.
        if (!first) text += '\n';
        text += paragraph.text;
        first = false;
      } else if (word("sdt") || word("sdtContent") || word("customXml")) {
        for_each_child(visit);
      } else {
        skip_element();  // nested tables too
      }
    };
    for_each_child(visit);
    // A cell that continues a merge stays as an empty string, so later columns keep their
    // positions. A span of 3 with text "A" gives "A" and two empty strings.
    cells.push_back(continued ? std::string() : std::move(text));
    cells.resize(cells.size() + static_cast<std::size_t>(span - 1));
    // Counts only the string objects; the characters were counted when add_text took them.
    hold(span * sizeof(std::string));
  }

  void add(DocxBlock block) {
    // Counted before the block is stored. Paragraph text and table cells were already counted
    // while they were read, so only the block itself and the style name are added.
    hold(sizeof(DocxBlock) + (std::holds_alternative<DocxParagraph>(block) ? std::get<DocxParagraph>(block).style.size() : 0));
    document_.body.push_back(std::move(block));
  }

  // The total only grows, and covers the whole body rather than one block. Exactly kMaxBodyBytes
  // still passes.
  void hold(std::size_t bytes) {
    held_ += bytes;
    if (held_ > kMaxBodyBytes)
      throw package_.error("Refusing a document whose body holds more than " + std::to_string(kMaxBodyBytes >> 20) +
                           " MB of text and structure");
  }

  zip::Package& package_;
  const std::string part_;
  xml::PartReader reader_;
  const StyleNames& styles_;
  std::string_view word_;
  DocxDocument document_;
  std::vector<bool> fields_;  // open fields, true while in their instruction
  int instructions_ = 0;
  std::size_t held_ = 0;
};

}  // namespace

DocxDocument read_body(zip::Package& package, const std::string& document_part, const StyleNames& styles) {
  return BodyReader(package, document_part, styles).read();
}

}  // namespace talvorin::backends::docx
