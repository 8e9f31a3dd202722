// XLS (BIFF) workbooks through FreeXL, with the formula results, booleans and
// errors it leaves out read from the records themselves.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "backends/api/workbook_reader.h"

namespace talvorin::backends::workbook {

std::vector<Sheet> read_xls(const std::string& path, std::string_view file, std::size_t rows_per_sheet);

}  // namespace talvorin::backends::workbook
