// Builds a Table from CSV records as the parser reports them, keeping only the rows
// asked for. Apart from the parser so that the rules can be read, and fuzzed, alone.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "backends/api/table_reader.h"

namespace talvorin::backends::csv {

class TableBuilder {
 public:
  explicit TableBuilder(std::size_t keep_rows) : keep_rows_(keep_rows) {}

  // One field of the current record; throws when it is not UTF-8.
  void field(std::string_view bytes);
  // The current record is complete.
  void end_record();
  // The table, rows padded to a common width.
  Table finish();

 private:
  bool keeping() const { return !have_header_ || table_.rows.size() < keep_rows_; }

  std::size_t keep_rows_;
  Table table_;
  bool have_header_ = false;
  std::vector<std::string> record_;
  std::size_t record_fields_ = 0;
  bool record_blank_ = true;
  std::uint64_t records_ = 0;
};

}  // namespace talvorin::backends::csv
