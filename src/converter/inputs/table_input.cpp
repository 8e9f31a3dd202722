// CSV (.csv): a rendered table of the first 500 rows; without the renderer the
// first 100 rows as lines of text; without the table reader (or when it refuses the
// file, for instance because it is not UTF-8) the first 200 lines of the file with
// commas shown as " | ". Earlier failures are silent: only the last route's failure
// is reported.
#include <exception>
#include <string>
#include <vector>

#include "backends/api/html_renderer.h"
#include "backends/api/pdf_layout.h"
#include "backends/api/table_reader.h"
#include "common/strings.h"
#include "converter/conversion_error.h"
#include "converter/inputs/table_page.h"
#include "converter/messages.h"
#include "converter/pdf_converter.h"
#include "converter/text_reading.h"

namespace talvorin {

namespace {

constexpr std::size_t kRenderedRows = 500;
constexpr std::size_t kTextRows = 100;
constexpr std::size_t kLines = 200;

constexpr double kHeadingSpace = 14.4;  // 0.2 inch
constexpr double kRowSpace = 3.6;       // 0.05 inch

std::string csv_page(const backends::Table& table) {
  using namespace table_page;
  Page page({kBodyRule, kTableRule, kCellRule, kHeaderRule, kStripeRule, kHoverRule});
  page.heading("CSV Data");
  page.begin_table(table.columns.size());
  page.row(table.columns, "th");
  for (const auto& row : table.rows) page.row(row, "td");
  page.end_table();
  if (table.row_count > table.rows.size()) page.more_rows(table.row_count - table.rows.size());
  return page.finish();
}

}  // namespace

void PDFConverter::_convert_csv_to_pdf(const std::string& input_path, const std::string& output_path) {
  const BackendRegistry& registry = backends();

  if (auto* reader = registry.get<backends::TableReader>()) {
    if (auto* renderer = registry.get<backends::HtmlRenderer>()) {
      try {
        renderer->render_text(csv_page(reader->read(input_path, kRenderedRows)), output_path, {});
        return;
      } catch (const std::exception&) {
      }
    }
    if (registry.available(backends::PdfLayout::name)) {
      try {
        const backends::Table table = reader->read(input_path, kTextRows);
        auto document = _create_flow_document(output_path, false);
        document->add_heading(2, escape_markup(join(table.columns, " | ")));
        document->add_space(kHeadingSpace);
        for (const auto& row : table.rows) {
          document->add_paragraph(escape_markup(join(row, " | ")));
          document->add_space(kRowSpace);
        }
        if (table.row_count > table.rows.size()) {
          document->add_space(kHeadingSpace);
          document->add_paragraph("... and " + std::to_string(table.row_count - table.rows.size()) + " more rows");
        }
        _build(*document);
        return;
      } catch (const std::exception&) {
      }
    }
  }

  if (!registry.available(backends::PdfLayout::name))
    throw ConversionError(messages::package_name("pdf-layout") + " is required for CSV conversion");
  try {
    // Lines as they are, not parsed: a quoted comma splits too, and its quotes print.
    const std::vector<std::string> lines = read_first_lines(input_path, kLines);
    auto document = _create_flow_document(output_path, true);
    for (const auto& line : lines) {
      if (line.find_first_not_of(" \t\v\f") == std::string::npos) continue;
      document->add_paragraph(replace_all(escape_markup(line), ",", " | "));
      document->add_space(kRowSpace);
    }
    _build(*document);
  } catch (const std::exception& e) {
    throw ConversionError(std::string("Error converting CSV file: ") + e.what());
  }
}

}  // namespace talvorin
