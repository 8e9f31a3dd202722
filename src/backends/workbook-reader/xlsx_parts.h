// The parts of an XLSX workbook found through its relationships: the worksheets
// in workbook order, the shared strings, and the number format of every cell format.
#pragma once

#include <string>
#include <vector>

#include "backends/common/zip_package.h"
#include "backends/workbook-reader/cell_text.h"

namespace talvorin::backends::workbook {

struct WorkbookParts {
  struct SheetPart {
    std::string name, part;
  };
  std::vector<SheetPart> sheets;
  std::string shared_strings, styles;
  DateSystem dates = DateSystem::Since1900;
};

// Throws std::runtime_error when the package holds no workbook or a part is damaged.
WorkbookParts workbook_parts(zip::Package& package);
// The number format of each cell format, by the s attribute of a cell.
std::vector<NumberFormat> cell_formats(zip::Package& package, const std::string& styles_part);

}  // namespace talvorin::backends::workbook
