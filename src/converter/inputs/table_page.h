// The HTML page of the table converters (CSV, workbooks): a fixed style sheet,
// bordered cells, a green header row, striped rows, and a note under a table whose
// rows were left out. Every text taken from the input is escaped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace talvorin::table_page {

// The style rules, as each converter picks them.
inline constexpr std::string_view kBodyRule = "body { font-family: Arial, sans-serif; padding: 20px; }";
inline constexpr std::string_view kHeadingRule =
    "h1 { color: #333; border-bottom: 2px solid #4CAF50; padding-bottom: 10px; }";
inline constexpr std::string_view kTableRule =
    "table { border-collapse: collapse; width: 100%; margin: 1em 0; font-size: 10px; }";
inline constexpr std::string_view kCellRule = "td, th { border: 1px solid #ddd; padding: 8px; text-align: left; }";
inline constexpr std::string_view kHeaderRule = "th { background-color: #4CAF50; color: white; font-weight: bold; }";
inline constexpr std::string_view kStripeRule = "tr:nth-child(even) { background-color: #f2f2f2; }";
inline constexpr std::string_view kHoverRule = "tr:hover { background-color: #ddd; }";

class Page {
 public:
  // Starts the document with the given rules and those that fit wide tables.
  explicit Page(std::initializer_list<std::string_view> rules);

  void heading(std::string_view text);
  // A table of that many columns: its font and cell padding shrink as it widens.
  void begin_table(std::size_t columns);
  // One row of cells, each a th or a td.
  void row(const std::vector<std::string>& cells, std::string_view tag);
  void end_table();
  // "... and {n} more rows" in italics.
  void more_rows(std::uint64_t n);
  // Markup of our own, as it is.
  void markup(std::string_view html) { html_ += html; }

  std::string finish();

 private:
  std::string html_;
};

}  // namespace talvorin::table_page
