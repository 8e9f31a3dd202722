// workbook-reader: the sheets of XLSX and XLS workbooks as a spreadsheet shows them.
//
// - XLSX (our reader on libzip and libxml2): sheets in workbook order (chart sheets
//   left out), shared strings, inline strings and rich-text runs joined, formulas by
//   their last computed value, booleans TRUE and FALSE, error values as written.
//   Parts are bounded in what they inflate, so a zip bomb fails with its reason;
//   sheets and shared strings stream, so memory follows the rows kept.
// - XLS through FreeXL, with formula results, booleans and errors read from the
//   BIFF8 records FreeXL leaves out.
// - Numbers in their general form (1.5, 421878); dates and times in ISO form
//   ("2024-01-15", "13:45:30", "2024-01-15 13:45:30") when the cell's number format
//   shows one, built-in or custom; every other number format shows the general form.
// - The used range runs from the first to the last row and column holding a value.
// - The format is told by the file's first bytes, so a mislabelled file still reads.
#include "backends/api/workbook_reader.h"

#include <cerrno>
#include <fstream>
#include <stdexcept>

#include "backends/api/backend.h"
#include "backends/workbook-reader/compound_file.h"
#include "backends/workbook-reader/xls_reader.h"
#include "backends/workbook-reader/xlsx_reader.h"
#include "common/file_error.h"

namespace talvorin::backends {

namespace {

constexpr std::string_view kZipSignature = "PK\x03\x04";

std::string read_head(const std::string& path, std::size_t size) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw file_error(errno, path);
  std::string head(size, '\0');
  in.read(head.data(), static_cast<std::streamsize>(size));
  head.resize(static_cast<std::size_t>(in.gcount()));
  return head;
}

std::string read_whole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw file_error(errno, path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class SpreadsheetReader final : public WorkbookReader {
 public:
  std::vector<Sheet> read(const std::string& path, std::size_t rows_per_sheet) override {
    const std::string head = read_head(path, 8);
    if (head.substr(0, kZipSignature.size()) == kZipSignature) return workbook::read_xlsx(path, rows_per_sheet);
    if (workbook::is_compound_file(head)) return workbook::read_xls(path, read_whole(path), rows_per_sheet);
    throw std::runtime_error("Not an XLSX or XLS workbook: '" + path + "'");
  }
};

}  // namespace

}  // namespace talvorin::backends

TALVORIN_BACKEND(talvorin::backends::WorkbookReader, new talvorin::backends::SpreadsheetReader())
