// JSON and XML, printed as listings under a title.
//
// With Chromium the whole text is one preformatted block: JSON parsed and
// re-printed, XML re-serialised by libxml2 when the XML parser is present and taken
// as it stands otherwise. Without Chromium the first 200 lines are set as
// paragraphs (XML unparsed, so a broken file still prints). A failure of the
// Chromium route is reported at once: the line route is only for machines
// without Chromium.
#include <algorithm>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "backends/api/html_renderer.h"
#include "backends/api/pdf_layout.h"
#include "backends/api/xml_parser.h"
#include "common/strings.h"
#include "converter/conversion_error.h"
#include "converter/json_print.h"
#include "converter/messages.h"
#include "converter/pdf_converter.h"
#include "converter/text_reading.h"

namespace talvorin {

namespace {

constexpr std::size_t kMaxListedLines = 200;
constexpr double kSpaceAfterTitle = 21.6;  // 0.3 inch
constexpr double kSpaceAfterLine = 3.6;    // 0.05 inch

// Lines per block of a long listing. Chromium's time to print one text node grows
// with the square of its lines (a megabyte of JSON took minutes); the same lines in
// blocks of a few dozen inside the one <pre> print in linear time and look the same.
constexpr std::size_t kLinesPerBlock = 64;

// A long listing also keeps Chromium from looking for places to wrap in lines that
// fit anyway (a third of its printing time): only lines that may not fit are set to
// wrap. A line fits when its width in columns of 0.7 em (wider than the characters
// of any monospaced font) stays within 60, where the listing is 65 wide; a character
// outside ASCII counts as three, for wide and fallback fonts.
constexpr std::size_t kColumnsThatFit = 60;

bool may_not_fit(std::string_view line) {
  std::size_t columns = 0;
  for (unsigned char c : line) {
    if (c == '\t') {
      columns += 8 - columns % 8;
    } else if (c >= 0x80) {
      columns += (c & 0xC0) == 0xC0 ? 3 : 0;  // a character's first byte counts
    } else {
      ++columns;
    }
    if (columns > kColumnsThatFit) return true;
  }
  return false;
}

// The lines of the text as the HTML parser reads a <pre>: CR LF, a lone CR and LF
// end lines, and a first line break right after the tag is dropped.
std::vector<std::string_view> pre_lines(std::string_view text) {
  if (text.starts_with("\r\n"))
    text.remove_prefix(2);
  else if (text.starts_with('\n') || text.starts_with('\r'))
    text.remove_prefix(1);
  std::vector<std::string_view> lines = split_lines(text);
  // A last line break is followed by an empty line, as any other one.
  if (text.empty() || text.ends_with('\n') || text.ends_with('\r')) lines.emplace_back();
  return lines;
}

// The listing's lines in blocks of about kLinesPerBlock lines, escaped, those that
// may not fit each in a <span> that wraps. A block never ends with a blank line:
// there it would vanish.
std::string listing_blocks(std::string_view text) {
  const std::vector<std::string_view> lines = pre_lines(text);
  std::string blocks = "<div>";
  std::size_t in_block = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (in_block >= kLinesPerBlock && !is_blank(lines[i - 1])) {
      blocks += "</div><div>";
      in_block = 0;
    } else if (i > 0) {
      blocks += '\n';
    }
    blocks += may_not_fit(lines[i]) ? "<span>" + escape_markup(lines[i]) + "</span>" : escape_markup(lines[i]);
    ++in_block;
  }
  return blocks + "</div>";
}

// A page of the text in one preformatted block. Long lines wrap inside the block
// instead of running off the page's edge.
std::string listing_html(std::string_view title, std::string_view text) {
  const bool long_text = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) > kLinesPerBlock;
  std::string html;
  html.reserve(text.size() + text.size() / 8 + 512);
  html += "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"UTF-8\">\n<style>\n"
          "body { font-family: Arial, sans-serif; padding: 20px; }\n"
          "pre { background-color: #f5f5f5; padding: 15px; border-radius: 5px; }\n"
          "pre { white-space: pre-wrap; overflow-wrap: break-word; }\n";
  // Page breaks fall as in one block: orphans and widows only at the ends. Only
  // the printed pages count: kept off the screen, the listing is laid out once.
  if (long_text)
    html += "pre > div { orphans: 1; widows: 1; }\n"
            "pre > div:first-child { orphans: 2; }\n"
            "pre > div:last-child { widows: 2; }\n"
            "pre > div { white-space: pre; }\n"
            "pre > div > span { white-space: pre-wrap; }\n"
            "@media screen { pre { display: none; } }\n";
  html += "</style>\n</head>\n<body>\n<h1>";
  html += title;
  html += "</h1>\n<pre>";
  html += long_text ? listing_blocks(text) : escape_markup(text);
  html += "</pre>\n</body>\n</html>\n";
  return html;
}

// The title, then each of the first 200 lines that is not blank as a paragraph.
void add_listing(backends::FlowDocument& document, std::string_view title, std::string_view text) {
  document.add_heading(1, title);
  document.add_space(kSpaceAfterTitle);
  std::size_t lines = 0;
  for_each_line(text, [&](std::string_view line) {
    if (++lines > kMaxListedLines || line.find_first_not_of(" \t\v\f") == std::string_view::npos) return;
    document.add_paragraph(escape_markup(line));
    document.add_space(kSpaceAfterLine);
  });
}

std::string layout_required(std::string_view kind) {
  return messages::package_name("pdf-layout") + " is required for " + std::string(kind) +
         " conversion. Install with: " + messages::install_hint({"pdf-layout"});
}

}  // namespace

void PDFConverter::_convert_json_to_pdf(const std::string& input_path, const std::string& output_path) {
  const BackendRegistry& registry = backends();

  if (auto* renderer = registry.get<backends::HtmlRenderer>()) {
    try {
      const std::string html = listing_html("JSON Document", reprint_json(read_text_file(input_path)));
      renderer->render_text(html, output_path, {});
    } catch (const std::exception& e) {
      throw ConversionError(std::string("Error converting JSON: ") + e.what());
    }
    return;
  }

  if (!registry.available(backends::PdfLayout::name)) throw ConversionError(layout_required("JSON"));
  try {
    auto document = _create_flow_document(output_path, true);
    add_listing(*document, "JSON Document", reprint_json(read_text_file(input_path)));
    _build(*document);
  } catch (const std::exception& e) {
    throw ConversionError(std::string("Error converting JSON file: ") + e.what());
  }
}

void PDFConverter::_convert_xml_to_pdf(const std::string& input_path, const std::string& output_path) {
  const BackendRegistry& registry = backends();

  if (auto* renderer = registry.get<backends::HtmlRenderer>()) {
    try {
      auto* parser = registry.get<backends::XmlParser>();
      const std::string text = parser ? parser->format_file(input_path) : read_text_file(input_path);
      renderer->render_text(listing_html("XML Document", text), output_path, {});
    } catch (const std::exception& e) {
      throw ConversionError(std::string("Error converting XML: ") + e.what());
    }
    return;
  }

  if (!registry.available(backends::PdfLayout::name)) throw ConversionError(layout_required("XML"));
  try {
    auto document = _create_flow_document(output_path, true);
    add_listing(*document, "XML Document", read_text_file(input_path));
    _build(*document);
  } catch (const std::exception& e) {
    throw ConversionError(std::string("Error converting XML file: ") + e.what());
  }
}

}  // namespace talvorin
