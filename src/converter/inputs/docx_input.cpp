// DOCX: the body read by docx-reader, rendered as HTML by Chromium with a fixed style
// sheet, or else set as a flowing layout (where preserve_formatting keeps heading
// levels and tables). Paragraphs and tables keep their order in the document. The
// renderer's failure is silent: only the layout's failure is reported.
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "backends/api/docx_reader.h"
#include "backends/api/html_renderer.h"
#include "backends/api/pdf_layout.h"
#include "common/strings.h"
#include "converter/conversion_error.h"
#include "converter/inputs/docx_headings.h"
#include "converter/messages.h"
#include "converter/pdf_converter.h"
#include "converter/text_reading.h"

namespace talvorin {

namespace {

using backends::DocxDocument;
using backends::DocxParagraph;
using backends::DocxTable;

constexpr const char* kHtmlStart =
    "<html><head><meta charset=\"utf-8\"><style>"
    "body { font-family: Arial, sans-serif; padding: 20px; line-height: 1.6; }"
    "h1, h2, h3, h4, h5, h6 { margin-top: 1em; margin-bottom: 0.5em; }"
    "p { margin: 0.5em 0; }"
    "table { border-collapse: collapse; width: 100%; margin: 1em 0; }"
    "td, th { border: 1px solid #ddd; padding: 8px; text-align: left; }"
    "th { background-color: #f2f2f2; font-weight: bold; }"
    "</style></head><body>";

// The spaces are in points, 72 to the inch, and serve the layout route only; the HTML route takes
// its spacing from the style sheet.
constexpr double kParagraphSpace = 7.2;  // 0.1 inch
constexpr double kTableSpace = 14.4;     // 0.2 inch
constexpr double kRowSpace = 3.6;        // 0.05 inch

// Builds the whole page as one string. Document text goes through escape_markup before it joins
// the tags, and a style name only selects the tag: level 3 gives h3, level 0 gives p.
std::string docx_html(const DocxDocument& document) {
  std::string html = kHtmlStart;
  for (const auto& block : document.body) {
    if (const auto* paragraph = std::get_if<DocxParagraph>(&block)) {
      if (is_blank(paragraph->text)) continue;
      const int level = docx_heading_level(paragraph->style);
      const std::string tag = level ? "h" + std::to_string(level) : "p";
      html += "<" + tag + ">" + escape_markup(paragraph->text) + "</" + tag + ">";
    } else {
      html += "<table>";
      // The first row becomes header cells whatever it holds. Blank rows stay in the table here,
      // whereas add_table leaves them out.
      bool first_row = true;
      for (const auto& row : std::get<DocxTable>(block).rows) {
        const char* tag = first_row ? "th" : "td";
        html += "<tr>";
        for (const std::string& cell : row)
          html += std::string("<") + tag + ">" + escape_markup(cell) + "</" + tag + ">";
        html += "</tr>";
        first_row = false;
      }
      html += "</table>";
    }
  }
  return html + "</body></html>";
}

// Flattens a table into lines of text: a first row of "Name" and "Age" becomes the level 2 heading
// "Name | Age", and later rows become paragraphs of the same form.
void add_table(backends::FlowDocument& layout, const DocxTable& table) {
  layout.add_space(kTableSpace);
  bool first_row = true;
  for (const auto& row : table.rows) {
    const std::string line = join(row, " | ");
    if (!is_blank(line)) {
      if (first_row)
        layout.add_heading(2, escape_markup(line));
      else
        layout.add_paragraph(escape_markup(line));
      layout.add_space(kRowSpace);
    }
    // Cleared for a blank row too, so a blank first row uses up the heading and no later row is
    // promoted in its place.
    first_row = false;
  }
  layout.add_space(kTableSpace);
}

// Without preserve_formatting each paragraph is set as plain text and tables are left out
// altogether. The HTML route does not consult this setting.
void add_body(backends::FlowDocument& layout, const DocxDocument& document, bool preserve_formatting) {
  for (const auto& block : document.body) {
    if (const auto* paragraph = std::get_if<DocxParagraph>(&block)) {
      if (is_blank(paragraph->text)) continue;
      const int level = preserve_formatting ? docx_heading_level(paragraph->style) : 0;
      if (level)
        layout.add_heading(level, escape_markup(paragraph->text));
      else
        layout.add_paragraph(escape_markup(paragraph->text));
      layout.add_space(kParagraphSpace);
    } else if (preserve_formatting) {
      add_table(layout, std::get<DocxTable>(block));
    }
  }
}

}  // namespace

// Tries the HTML route first and returns as soon as it succeeds; otherwise the layout route writes
// the same output path. The reader is checked before either, since both depend on it.
void PDFConverter::_convert_docx_to_pdf(const std::string& input_path, const std::string& output_path) {
  const BackendRegistry& registry = backends();
  auto* reader = registry.get<backends::DocxReader>();
  if (!reader)
    throw ConversionError(messages::package_name("docx-reader") +
                          " is required for DOCX conversion. Install with: " + messages::install_hint({"docx-reader"}));

  // The document is read once: the layout route takes what the rendered route read,
  // or the reader's failure, which reading again would only repeat.
  std::optional<DocxDocument> document;
  // Keeps the reader's exception alive after the HTML route's catch block has ended, so that the
  // layout route can still report it.
  std::exception_ptr read_failure;
  // The first call reads the file, and later calls return the stored document or rethrow the
  // stored failure. The reference points into document and holds only until that is reset.
  const auto read = [&]() -> const DocxDocument& {
    if (read_failure) std::rethrow_exception(read_failure);
    if (!document) {
      try {
        document = reader->read(input_path);
      } catch (const std::exception&) {
        read_failure = std::current_exception();
        throw;
      }
    }
    return *document;
  };

  if (auto* renderer = registry.get<backends::HtmlRenderer>()) {
    try {
      // The reading happens inside this try, so a reader's failure also leads on to the layout
      // route.
      renderer->render_text(docx_html(read()), output_path, {});
      return;
    } catch (const std::exception&) {
    }
  }

  // Reached when there is no renderer or when the HTML route has failed.
  if (!registry.available("pdf-layout"))
    throw ConversionError(messages::package_name("html-renderer") + " or " + messages::package_name("pdf-layout") +
                          " is required for DOCX conversion." +
                          messages::missing_renderer_tail(registry, {"html-renderer"}));
  try {
    const bool preserve_formatting = settings.get_bool("preserve_formatting");
    // A stored read failure is thrown again here, inside the try, and so gets the same "Error
    // converting DOCX file: " prefix as a layout failure. It also comes before any layout is
    // created for the output path.
    const DocxDocument& body = read();
    std::unique_ptr<backends::FlowDocument> layout = _create_flow_document(output_path, true);
    add_body(*layout, body, preserve_formatting);
    // The layout keeps the paragraphs' text: the reader's copy goes before the build.
    document.reset();
    // From here on body refers to a document that is gone, so nothing after the reset may use it.
    layout->build({});
  } catch (const std::exception& e) {
    throw ConversionError(std::string("Error converting DOCX file: ") + e.what());
  }
}

}  // namespace talvorin
