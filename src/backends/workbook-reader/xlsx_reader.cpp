/*
 * Turns each worksheet into rows of display text in two stages. The sheet parts are streamed
 * first: numbers, booleans and inline text become final text at once, while a cell that uses a
 * shared string leaves only its index with the builder. Once all sheets are read, the indexes in
 * use are known, so one pass over the shared strings can keep just those, and read_xlsx writes
 * them into the waiting cells. The sheets must therefore come before the strings.
 */
#include "backends/workbook-reader/xlsx_reader.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "backends/common/package_xml.h"
#include "backends/common/zip_package.h"
#include "backends/workbook-reader/cell_text.h"
#include "backends/workbook-reader/sheet_builder.h"
#include "backends/workbook-reader/xlsx_parts.h"
#include "common/utf8.h"

namespace talvorin::backends::workbook {

namespace {

// "_x000D_" and the like stand for characters XML cannot hold; "_x005F_" for "_".
std::string decode_escapes(std::string text) {
  if (text.find("_x") == std::string::npos) return text;
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned code = 0;
    const char* digits = text.data() + i + 2;
    // An escape is seven characters: "_x", four hex digits and "_". The length test comes before
    // text[i + 6] is read, and the number must fill all four digits. Zero and surrogate codes are
    // left as written.
    if (text.compare(i, 2, "_x") == 0 && i + 7 <= text.size() && text[i + 6] == '_' &&
        std::from_chars(digits, digits + 4, code, 16).ptr == digits + 4 && code != 0 &&
        (code < 0xD800 || code >= 0xE000)) {
      utf8::append_code_point(code, out);
      // Output is not scanned again: "_x005F_x000D_" gives "_" for its first seven characters,
      // then "x000D_" is copied, so the result is the literal "_x000D_".
      i += 6;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Whitespace nodes count as text, or a string made only of spaces would come out empty.
bool is_text_node(int type) {
  return type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_CDATA || type == XML_READER_TYPE_WHITESPACE ||
         type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE;
}

// The text inside the current element (a <v> or <t>), the reader left on its end.
std::string element_text(xml::PartReader& reader) {
  std::string text;
  // The reader reports no end for an empty element such as <v/>; waiting for one would swallow
  // what follows.
  if (reader.is_empty_element()) return text;
  const int depth = reader.depth();
  while (reader.next()) {
    if (reader.type() == XML_READER_TYPE_END_ELEMENT && reader.depth() == depth) break;
    // Text can arrive in several nodes, for instance around a CDATA section, so it is appended.
    if (is_text_node(reader.type())) text += reader.value();
  }
  return text;
}

// The text of a string item (<si> or <is>): its <t> elements, straight or in rich
// text runs, joined; phonetic guides (<rPh>) left out.
std::string string_item_text(xml::PartReader& reader) {
  std::string text;
  if (reader.is_empty_element()) return text;
  const int depth = reader.depth();
  // Depth of the open <rPh>, or -1 outside one; while it is set, the elements inside are skipped.
  int phonetic_depth = -1;
  while (reader.next()) {
    const int type = reader.type();
    if (type == XML_READER_TYPE_END_ELEMENT) {
      if (reader.depth() == depth) break;
      if (reader.depth() == phonetic_depth) phonetic_depth = -1;
      continue;
    }
    if (type != XML_READER_TYPE_ELEMENT || phonetic_depth >= 0) continue;
    // An empty <rPh/> has no end to reset the depth, so it must not set it.
    if (reader.local_name() == "rPh" && !reader.is_empty_element()) phonetic_depth = reader.depth();
    else if (reader.local_name() == "t") text += element_text(reader);
  }
  return decode_escapes(std::move(text));
}

// "BC12" -> column 54, row 11 (from 0); none when it is not a cell reference.
bool parse_reference(std::string_view ref, std::uint64_t& row, std::uint64_t& column) {
  std::size_t i = 0;
  std::uint64_t col = 0;
  // Letters are base-26 digits from 1 to 26: "BC" is 2 * 26 + 3 = 55, less one below for column
  // 54. A fourth letter is left for the row number, which then fails to parse.
  for (; i < ref.size() && i < 3 && ref[i] >= 'A' && ref[i] <= 'Z'; ++i) col = col * 26 + (ref[i] - 'A' + 1);
  std::uint64_t r = 0;
  const auto [end, error] = std::from_chars(ref.data() + i, ref.data() + ref.size(), r);
  if (col == 0 || error != std::errc() || end != ref.data() + ref.size() || r == 0 || r > (1u << 24)) return false;
  // Both outputs are written only on success; SheetReader::read relies on this to keep its own
  // position when a reference is bad.
  row = r - 1;
  column = col - 1;
  return true;
}

std::optional<double> parse_number(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '+')) text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  double value = 0;
  // std::from_chars ignores the locale, so the decimal sign is a dot everywhere. It takes no
  // leading "+", hence the trimming above. An out-of-range number such as "1e999" gives none, and
  // the cell then shows its stored text.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

class SheetReader {
 public:
  SheetReader(const std::vector<NumberFormat>& formats, DateSystem dates) : formats_(formats), dates_(dates) {}

  // One pass over the sheet part: every cell that holds a value goes to the builder.
  void read(zip::Package& package, const std::string& part, SheetBuilder& builder) {
    xml::PartReader reader(package, part);
    std::uint64_t row = 0, next_row = 0, next_column = 0;
    while (reader.next()) {
      if (reader.type() != XML_READER_TYPE_ELEMENT) continue;
      const std::string_view name = reader.local_name();
      if (name == "row") {
        const auto r = reader.attribute("", "r");
        std::uint64_t number = 0;
        // A row without a usable number follows the one before: after r="5" (row 4 from 0), the
        // next is row 5.
        row = r && std::from_chars(r->data(), r->data() + r->size(), number).ec == std::errc() && number > 0
                  ? number - 1 : next_row;
        next_row = row + 1;
        next_column = 0;
      } else if (name == "c") {
        std::uint64_t cell_row = row, column = next_column;
        // A reference overrides the counted position, and counting goes on from it: after "C3", a
        // cell without a reference lands in column 3.
        if (const auto ref = reader.attribute("", "r")) parse_reference(*ref, cell_row, column);
        next_column = column + 1;
        read_cell(reader, builder, cell_row, column);
      }
    }
  }

 private:
  void read_cell(xml::PartReader& reader, SheetBuilder& builder, std::uint64_t row, std::uint64_t column) {
    const std::string type = reader.attribute("", "t").value_or("n");
    // Attributes are read before the reader moves on to the cell's children.
    const auto style = reader.attribute("", "s");
    std::optional<std::string> value, inline_text;
    if (!reader.is_empty_element()) {
      const int depth = reader.depth();
      while (reader.next()) {
        if (reader.type() == XML_READER_TYPE_END_ELEMENT && reader.depth() == depth) break;
        if (reader.type() != XML_READER_TYPE_ELEMENT) continue;
        // A formula's <f> is passed over; its stored result in <v> is what counts.
        if (reader.local_name() == "v") value = element_text(reader);
        else if (reader.local_name() == "is") inline_text = string_item_text(reader);
      }
    }
    if (type == "inlineStr") {
      if (inline_text) builder.cell(row, column, std::move(*inline_text));
      return;
    }
    if (!value) return;  // no value: an empty, perhaps formatted, cell
    if (type == "s") {
      std::uint32_t index = 0;
      if (std::from_chars(value->data(), value->data() + value->size(), index).ec == std::errc())
        builder.shared_cell(row, column, index);
    } else if (type == "b") {
      builder.cell(row, column, boolean_text(*value == "1" || *value == "true"));
    } else if (type == "str" || type == "e" || type == "d") {
      // These types already hold their text, so no number format is applied.
      builder.cell(row, column, decode_escapes(std::move(*value)));
    } else if (const auto number = parse_number(*value)) {
      builder.cell(row, column, value_text(*number, format_of(style), dates_));
    } else {
      builder.cell(row, column, std::move(*value));
    }
  }

  // A missing, unreadable or out-of-range style gives a default NumberFormat.
  NumberFormat format_of(const std::optional<std::string>& style) const {
    std::size_t index = 0;
    if (!style || std::from_chars(style->data(), style->data() + style->size(), index).ec != std::errc() ||
        index >= formats_.size())
      return {};
    return formats_[index];
  }

  // A reference, not a copy: the list must outlive the reader.
  const std::vector<NumberFormat>& formats_;
  DateSystem dates_;
};

// One pass over the shared strings, keeping only those the kept cells show.
std::map<std::uint32_t, std::string> shared_strings(zip::Package& package, const std::string& part,
                                                    std::vector<std::uint32_t> wanted) {
  std::map<std::uint32_t, std::string> strings;
  // The single pass below needs ascending indexes without repeats. With 2, 2, 5 the cursor would
  // stay on the second 2 after item 2 had gone by, and 5 would never be found.
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  if (wanted.empty()) return strings;
  if (part.empty() || !package.contains(part)) throw package.error("Damaged XLSX workbook: its shared strings are missing");
  xml::PartReader reader(package, part);
  std::uint32_t index = 0;
  auto next_wanted = wanted.begin();
  // Stops once the last wanted string is read.
  while (next_wanted != wanted.end() && reader.next()) {
    if (reader.type() != XML_READER_TYPE_ELEMENT || reader.local_name() != "si") continue;
    if (index == *next_wanted) {
      strings[index] = string_item_text(reader);
      ++next_wanted;
    }
    // Unwanted items are counted too, since a string's index is its position among all <si>
    // elements.
    ++index;
  }
  return strings;
}

}  // namespace

std::vector<Sheet> read_xlsx(const std::string& path, std::size_t rows_per_sheet) {
  zip::Package package(path);
  const WorkbookParts parts = workbook_parts(package);
  const std::vector<NumberFormat> formats = cell_formats(package, parts.styles);

  std::vector<Sheet> sheets;
  // shared[i] holds the waiting cells of sheets[i], so both lists must keep the same order until
  // the strings are filled in.
  std::vector<std::vector<SharedCell>> shared(parts.sheets.size());
  SheetReader reader(formats, parts.dates);
  for (std::size_t i = 0; i < parts.sheets.size(); ++i) {
    SheetBuilder builder(parts.sheets[i].name, rows_per_sheet);
    reader.read(package, parts.sheets[i].part, builder);
    sheets.push_back(builder.finish(&shared[i]));
  }

  std::vector<std::uint32_t> wanted;
  for (const auto& cells : shared)
    for (const auto& cell : cells) wanted.push_back(cell.index);
  const auto strings = shared_strings(package, parts.shared_strings, std::move(wanted));
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    for (const auto& cell : shared[i]) {
      // An index past the end of the shared strings was never stored, so it surfaces here as an
      // error.
      const auto text = strings.find(cell.index);
      if (text == strings.end()) throw package.error("Damaged XLSX workbook: a cell names a missing shared string");
      sheets[i].rows[cell.row][cell.column] = text->second;
    }
  }
  return sheets;
}

}  // namespace talvorin::backends::workbook
