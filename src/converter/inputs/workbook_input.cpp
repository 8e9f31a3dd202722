// Workbooks (.xlsx, .xls): a rendered table of the first 200 rows of every sheet
// under a heading with its name; without the renderer the first 50 rows of each
// sheet as lines of text. Both need the workbook reader.
#include <exception>
#include <string>
#include <vector>

#include "backends/api/html_renderer.h"
#include "backends/api/pdf_layout.h"
#include "backends/api/workbook_reader.h"
#include "common/strings.h"
#include "converter/conversion_error.h"
#include "converter/inputs/table_page.h"
#include "converter/messages.h"
#include "converter/pdf_converter.h"
#include "converter/text_reading.h"

namespace talvorin {

namespace {

constexpr std::size_t kRenderedRows = 200;
constexpr std::size_t kTextRows = 50;

constexpr double kHeadingSpace = 14.4;  // 0.2 inch
constexpr double kRowSpace = 3.6;       // 0.05 inch
constexpr double kSheetSpace = 21.6;    // 0.3 inch

std::string workbook_page(const std::vector<backends::Sheet>& sheets) {
  using namespace table_page;
  Page page({kBodyRule, kHeadingRule, kTableRule, kCellRule, kHeaderRule, kStripeRule});
  for (const auto& sheet : sheets) {
    page.heading("Sheet: " + sheet.name);
    page.begin_table(sheet.rows.empty() ? 0 : sheet.rows.front().size());
    for (std::size_t i = 0; i < sheet.rows.size(); ++i) page.row(sheet.rows[i], i == 0 ? "th" : "td");
    page.end_table();
    // Counted from the used range's first row, so that the note says how many rows
    // are really left out when the sheet does not start at row 1.
    if (sheet.used_rows > sheet.rows.size()) page.more_rows(sheet.used_rows - sheet.rows.size());
    page.markup("<br><br>");
  }
  return page.finish();
}

std::string no_workbook_route_message(const BackendRegistry& registry) {
  return messages::package_name("workbook-reader") + " and " + messages::package_name("html-renderer") + "/" +
         messages::package_name("pdf-layout") + " are required for Excel conversion." +
         messages::missing_renderer_tail(registry, {"workbook-reader", "html-renderer"}, {"workbook-reader", "pdf-layout"});
}

}  // namespace

void PDFConverter::_convert_excel_to_pdf(const std::string& input_path, const std::string& output_path) {
  const BackendRegistry& registry = backends();
  auto* reader = registry.get<backends::WorkbookReader>();
  if (!reader)
    throw ConversionError(messages::package_name("workbook-reader") +
                          " is required for Excel conversion. Install with: " +
                          messages::install_hint({"workbook-reader"}));

  if (auto* renderer = registry.get<backends::HtmlRenderer>()) {
    try {
      renderer->render_text(workbook_page(reader->read(input_path, kRenderedRows)), output_path, {});
      return;
    } catch (const std::exception&) {
    }
  }

  if (!registry.available(backends::PdfLayout::name)) throw ConversionError(no_workbook_route_message(registry));
  try {
    const std::vector<backends::Sheet> sheets = reader->read(input_path, kTextRows);
    auto document = _create_flow_document(output_path, false);
    for (const auto& sheet : sheets) {
      document->add_heading(1, escape_markup("Sheet: " + sheet.name));
      document->add_space(kHeadingSpace);
      for (const auto& row : sheet.rows) {
        const std::string line = join(row, " | ");
        if (line.find_first_not_of(" \t\r\n\v\f") == std::string::npos) continue;
        document->add_paragraph(escape_markup(line));
        document->add_space(kRowSpace);
      }
      document->add_space(kSheetSpace);
    }
    _build(*document);
  } catch (const std::exception& e) {
    throw ConversionError(std::string("Error converting Excel file: ") + e.what());
  }
}

}  // namespace talvorin
