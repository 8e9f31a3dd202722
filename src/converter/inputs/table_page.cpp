#include "converter/inputs/table_page.h"

#include <charconv>

#include "common/strings.h"
#include "converter/text_reading.h"

namespace talvorin::table_page {

namespace {

// Wide tables never lose columns off the page edge. Long words break anywhere, so
// that no cell is wider than its share of the page; past 8 columns the font and the
// cell padding shrink in two steps (about ten characters a column stay on a line),
// and past 20 columns the whole table is zoomed down to fit the page's width.
constexpr std::string_view kWideRules =
    "td, th { overflow-wrap: anywhere; }"
    "table.wide { font-size: 8px; }"
    "table.wide td, table.wide th { padding: 4px; }"
    "table.wider { font-size: 6px; }"
    "table.wider td, table.wider th { padding: 2px; }";
// Only the printed pages count. Chromium lays a page out for its screen on loading and
// again for paper when printing; a table kept off the screen is laid out once, which
// takes about a fifth off the printing of a long table.
constexpr std::string_view kPrintOnlyRule = "@media screen { table { display: none; } }";

constexpr std::size_t kPlainColumns = 8;
constexpr std::size_t kWideColumns = 12;
constexpr std::size_t kWiderColumns = 20;

}  // namespace

Page::Page(std::initializer_list<std::string_view> rules) {
  html_ = "<html><head><meta charset=\"utf-8\"><style>";
  for (std::string_view rule : rules) html_ += rule;
  html_ += kWideRules;
  html_ += kPrintOnlyRule;
  html_ += "</style></head><body>";
}

void Page::heading(std::string_view text) { html_ += "<h1>" + escape_markup(text) + "</h1>"; }

void Page::begin_table(std::size_t columns) {
  if (columns <= kPlainColumns) {
    html_ += "<table>";
  } else if (columns <= kWideColumns) {
    html_ += "<table class=\"wide\">";
  } else if (columns <= kWiderColumns) {
    html_ += "<table class=\"wider\">";
  } else {
    char zoom[32];
    const double factor = static_cast<double>(kWiderColumns) / static_cast<double>(columns);
    const auto end = std::to_chars(zoom, zoom + sizeof zoom, factor, std::chars_format::fixed, 4).ptr;
    html_ += "<table class=\"wider\" style=\"zoom: " + std::string(zoom, end) + "\">";
  }
}

void Page::row(const std::vector<std::string>& cells, std::string_view tag) {
  const std::string open = "<" + std::string(tag) + ">", close = "</" + std::string(tag) + ">";
  html_ += "<tr>";
  for (const auto& cell : cells) html_ += open + escape_markup(cell) + close;
  html_ += "</tr>";
}

void Page::end_table() { html_ += "</table>"; }

void Page::more_rows(std::uint64_t n) { html_ += "<p><em>... and " + std::to_string(n) + " more rows</em></p>"; }

std::string Page::finish() {
  html_ += "</body></html>";
  return std::move(html_);
}

}  // namespace talvorin::table_page
