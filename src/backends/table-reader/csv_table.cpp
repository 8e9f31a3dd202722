#include "backends/table-reader/csv_table.h"

#include <algorithm>
#include <stdexcept>

#include "common/utf8.h"

namespace talvorin::backends::csv {

namespace {

bool valid_utf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t len = utf8::valid_sequence(bytes.substr(i));
    if (len == 0) return false;
    i += len;
  }
  return true;
}

}  // namespace

void TableBuilder::field(std::string_view bytes) {
  if (!valid_utf8(bytes))
    throw std::runtime_error("the file is not UTF-8 text (record " + std::to_string(records_ + 1) + ")");
  ++record_fields_;
  if (!bytes.empty()) record_blank_ = false;
  if (keeping()) record_.emplace_back(bytes);
}

void TableBuilder::end_record() {
  // A line of blanks reaches us as one empty field: a blank line, left out.
  const bool blank = record_fields_ <= 1 && record_blank_;
  if (!blank) {
    ++records_;
    if (!have_header_) {
      table_.columns = std::move(record_);
      have_header_ = true;
    } else {
      if (keeping()) table_.rows.push_back(std::move(record_));
      ++table_.row_count;
    }
  }
  record_.clear();
  record_fields_ = 0;
  record_blank_ = true;
}

Table TableBuilder::finish() {
  // Short rows get empty values; fields past the header get columns without a name.
  std::size_t width = table_.columns.size();
  for (const auto& row : table_.rows) width = std::max(width, row.size());
  table_.columns.resize(width);
  for (auto& row : table_.rows) row.resize(width);
  return std::move(table_);
}

}  // namespace talvorin::backends::csv
