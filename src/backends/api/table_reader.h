// table-reader: a delimited text file (CSV) as column names and rows of text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace talvorin::backends {

struct Table {
  std::vector<std::string> columns;
  // The first data rows, as many as were asked for; every row as wide as the columns.
  std::vector<std::vector<std::string>> rows;
  // All data rows of the file, kept or not.
  std::uint64_t row_count = 0;
};

class TableReader {
 public:
  static constexpr std::string_view name = "table-reader";
  virtual ~TableReader() = default;

  // Reads the whole file in one pass, keeping the first keep_rows data rows. Throws
  // std::runtime_error when the file cannot be read or is not UTF-8.
  virtual Table read(const std::string& path, std::size_t keep_rows) = 0;
};

}  // namespace talvorin::backends
