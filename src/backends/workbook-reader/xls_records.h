// What FreeXL leaves out of an XLS (BIFF8) workbook: the last computed value of
// every formula cell, and booleans and error values, which it reads as numbers.
// Read from the workbook stream's own records.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace talvorin::backends::workbook {

struct RecordCell {
  std::uint32_t row = 0, column = 0;  // from 0
  std::string text;                   // as a spreadsheet shows it
};

// Formula, boolean and error cells of every worksheet, by sheet name. Empty for a
// workbook older than BIFF8. Throws std::runtime_error when a record is cut short.
std::map<std::string, std::vector<RecordCell>> read_record_cells(std::string_view workbook_stream);

}  // namespace talvorin::backends::workbook
