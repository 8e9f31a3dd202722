// workbook-reader: the sheets of an XLSX or XLS workbook as rows of text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace talvorin::backends {

struct Sheet {
  std::string name;
  // The first rows of the used range (from the first to the last row holding a
  // value), each row its cells from the first to the last used column as the
  // spreadsheet shows them; an empty cell is empty text.
  std::vector<std::vector<std::string>> rows;
  // How many rows the used range has, kept or not: the last used row's number
  // when the sheet's values start in row 1.
  std::uint64_t used_rows = 0;
};

class WorkbookReader {
 public:
  static constexpr std::string_view name = "workbook-reader";
  virtual ~WorkbookReader() = default;

  // The worksheets in workbook order, each with its first rows_per_sheet rows. The
  // format is told by the file's content, not its name. Throws std::runtime_error
  // when the file cannot be read or is not a workbook.
  virtual std::vector<Sheet> read(const std::string& path, std::size_t rows_per_sheet) = 0;
};

}  // namespace talvorin::backends
