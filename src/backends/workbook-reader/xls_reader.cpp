#include "backends/workbook-reader/xls_reader.h"

#include <freexl.h>

#include <map>
#include <memory>
#include <stdexcept>

#include "backends/workbook-reader/cell_text.h"
#include "backends/workbook-reader/compound_file.h"
#include "backends/workbook-reader/sheet_builder.h"
#include "backends/workbook-reader/xls_records.h"

namespace talvorin::backends::workbook {

namespace {

std::string freexl_reason(int code) {
  switch (code) {
    case FREEXL_FILE_NOT_FOUND: return "the file cannot be opened";
    case FREEXL_INSUFFICIENT_MEMORY: return "not enough memory";
    case FREEXL_UNSUPPORTED_CHARSET:
    case FREEXL_INVALID_CHARACTER: return "its text is in an encoding that cannot be read";
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND: return "the file holds no workbook";
    case FREEXL_CRAFTED_FILE: return "the file is damaged beyond reading";
    default: return "the file is damaged or cut short (FreeXL error " + std::to_string(code) + ")";
  }
}

std::runtime_error unreadable(const std::string& path, const std::string& reason) {
  return std::runtime_error("Cannot read XLS workbook '" + path + "': " + reason);
}

void check(int code, const std::string& path) {
  if (code != FREEXL_OK) throw unreadable(path, freexl_reason(code));
}

struct Closer {
  void operator()(const void* handle) const { freexl_close(handle); }
};

std::string freexl_text(const FreeXL_CellValue& value) {
  switch (value.type) {
    case FREEXL_CELL_INT: return number_text(value.value.int_value);
    case FREEXL_CELL_DOUBLE: return number_text(value.value.double_value);
    default: return value.value.text_value ? value.value.text_value : "";
  }
}

}  // namespace

std::vector<Sheet> read_xls(const std::string& path, std::string_view file, std::size_t rows_per_sheet) {
  const void* raw = nullptr;
  const int opened = freexl_open(path.c_str(), &raw);
  std::unique_ptr<const void, Closer> handle(raw);
  check(opened, path);

  unsigned int password = 0;
  check(freexl_get_info(raw, FREEXL_BIFF_PASSWORD, &password), path);
  if (password == FREEXL_BIFF_OBFUSCATED)
    throw unreadable(path, "it is protected by a password");

  // BIFF8 keeps its records in "Workbook"; older workbooks ("Book") go without.
  std::map<std::string, std::vector<RecordCell>> record_cells;
  try {
    if (const auto stream = read_compound_stream(file, "Workbook")) record_cells = read_record_cells(*stream);
  } catch (const std::runtime_error& e) {
    throw unreadable(path, e.what());
  }

  unsigned int count = 0;
  check(freexl_get_info(raw, FREEXL_BIFF_SHEET_COUNT, &count), path);
  std::vector<Sheet> sheets;
  for (unsigned short index = 0; index < count; ++index) {
    const char* name = nullptr;
    check(freexl_get_worksheet_name(raw, index, &name), path);
    check(freexl_select_active_worksheet(raw, index), path);
    unsigned int rows = 0;
    unsigned short columns = 0;
    check(freexl_worksheet_dimensions(raw, &rows, &columns), path);

    SheetBuilder builder(name ? name : "", rows_per_sheet);
    for (unsigned int row = 0; row < rows; ++row) {
      for (unsigned short column = 0; column < columns; ++column) {
        FreeXL_CellValue value;
        check(freexl_get_cell_value(raw, row, column, &value), path);
        if (value.type != FREEXL_CELL_NULL) builder.cell(row, column, freexl_text(value));
      }
    }
    if (const auto cells = record_cells.find(name ? name : ""); cells != record_cells.end())
      for (const auto& cell : cells->second) builder.cell(cell.row, cell.column, cell.text);
    sheets.push_back(builder.finish());
  }
  return sheets;
}

}  // namespace talvorin::backends::workbook
