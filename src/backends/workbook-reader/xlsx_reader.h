// XLSX workbooks: our own reader on the ZIP package and libxml2's streaming reader.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "backends/api/workbook_reader.h"

namespace talvorin::backends::workbook {

std::vector<Sheet> read_xlsx(const std::string& path, std::size_t rows_per_sheet);

}  // namespace talvorin::backends::workbook
