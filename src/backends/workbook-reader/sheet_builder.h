// Gathers a sheet's cells, in any order, into its used range: keeps the first rows
// of the range, counts the rest, and cuts every kept row to the used columns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "backends/api/workbook_reader.h"

namespace talvorin::backends::workbook {

// A kept cell that holds a shared string, to be filled in once the strings are read.
struct SharedCell {
  std::size_t row = 0, column = 0;  // in Sheet::rows
  std::uint32_t index = 0;          // in the workbook's shared strings
};

class SheetBuilder {
 public:
  SheetBuilder(std::string name, std::size_t keep_rows) : name_(std::move(name)), keep_rows_(keep_rows) {}

  // A cell that holds a value (empty text included), rows and columns from 0. A
  // cell given twice keeps its last value.
  void cell(std::uint64_t row, std::uint64_t column, std::string text) { add(row, column, {std::move(text), {}}); }
  void shared_cell(std::uint64_t row, std::uint64_t column, std::uint32_t index) { add(row, column, {{}, index}); }

  // The sheet; its shared-string cells are empty and listed in *shared.
  Sheet finish(std::vector<SharedCell>* shared = nullptr);

 private:
  struct Value {
    std::string text;
    std::optional<std::uint32_t> shared;
  };
  void add(std::uint64_t row, std::uint64_t column, Value value);

  std::string name_;
  std::size_t keep_rows_;
  std::optional<std::uint64_t> first_row_;
  std::uint64_t last_row_ = 0;
  std::uint64_t first_column_ = 0, last_column_ = 0;
  // The rows from first_row_ on that are kept, each by column.
  std::map<std::uint64_t, std::map<std::uint64_t, Value>> kept_;
};

}  // namespace talvorin::backends::workbook
