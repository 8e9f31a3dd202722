#include "backends/workbook-reader/sheet_builder.h"

#include <algorithm>
#include <iterator>

namespace talvorin::backends::workbook {

void SheetBuilder::add(std::uint64_t row, std::uint64_t column, Value value) {
  if (!first_row_) {
    first_row_ = last_row_ = row;
    first_column_ = last_column_ = column;
  } else {
    first_row_ = std::min(*first_row_, row);
    last_row_ = std::max(last_row_, row);
    first_column_ = std::min(first_column_, column);
    last_column_ = std::max(last_column_, column);
  }
  if (row - *first_row_ >= keep_rows_) return;
  kept_[row][column] = std::move(value);
  // A cell above the rows seen so far moves the range up: rows past the limit go.
  while (kept_.rbegin()->first - *first_row_ >= keep_rows_) kept_.erase(std::prev(kept_.end()));
}

Sheet SheetBuilder::finish(std::vector<SharedCell>* shared) {
  Sheet sheet;
  sheet.name = std::move(name_);
  if (!first_row_) return sheet;
  sheet.used_rows = last_row_ - *first_row_ + 1;
  const auto shown = static_cast<std::size_t>(std::min<std::uint64_t>(sheet.used_rows, keep_rows_));
  const auto width = static_cast<std::size_t>(last_column_ - first_column_ + 1);
  sheet.rows.assign(shown, std::vector<std::string>(width));
  for (auto& [row, cells] : kept_) {
    for (auto& [column, value] : cells) {
      const auto r = static_cast<std::size_t>(row - *first_row_), c = static_cast<std::size_t>(column - first_column_);
      if (value.shared) {
        if (shared) shared->push_back({r, c, *value.shared});
      } else {
        sheet.rows[r][c] = std::move(value.text);
      }
    }
  }
  return sheet;
}

}  // namespace talvorin::backends::workbook
