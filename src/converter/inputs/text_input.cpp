// Plain text, RTF and DOC.
//
// - Plain text: every non-blank line a paragraph, with the configured margin.
// - RTF: reduced to its words by stripping control words ("\par" becomes a line
//   break) and then groups, no parser involved; set with the layout's own margins.
// - DOC: refused, with advice.
#include <exception>
#include <string>
#include <string_view>

#include "backends/api/pdf_layout.h"
#include "converter/conversion_error.h"
#include "converter/messages.h"
#include "converter/pdf_converter.h"
#include "converter/text_reading.h"

namespace talvorin {

namespace {

bool lower_letter(char c) { return c >= 'a' && c <= 'z'; }
bool digit(char c) { return c >= '0' && c <= '9'; }
bool rtf_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Removes every control word (a backslash, lower-case letters, digits, at most one
// white-space character), scanning left to right; "\par" becomes a line break.
std::string strip_control_words(std::string_view rtf) {
  std::string out;
  out.reserve(rtf.size());
  std::size_t i = 0;
  while (i < rtf.size()) {
    if (rtf[i] != '\\' || i + 1 >= rtf.size() || !lower_letter(rtf[i + 1])) {
      out += rtf[i++];
      continue;
    }
    std::size_t end = i + 1;
    while (end < rtf.size() && lower_letter(rtf[end])) ++end;
    const bool paragraph_mark = rtf.substr(i + 1, end - i - 1) == "par";
    while (end < rtf.size() && digit(rtf[end])) ++end;
    if (end < rtf.size() && rtf_space(rtf[end])) ++end;
    if (paragraph_mark) out += '\n';
    i = end;
  }
  return out;
}

// Removes every stretch from a "{" to the first "}" after it, scanning once from
// left to right.
std::string strip_groups(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t open = text.find('{', i);
    const std::size_t close = open == std::string_view::npos ? open : text.find('}', open + 1);
    if (close == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, open - i));
    i = close + 1;
  }
  return out;
}

}  // namespace

void PDFConverter::_convert_text_to_pdf(const std::string& input_path, const std::string& output_path) {
  if (!backends().available(backends::PdfLayout::name))
    throw ConversionError(messages::package_name("pdf-layout") + " is required for text conversion. Install with: " +
                          messages::install_hint({"pdf-layout"}));
  try {
    auto document = _create_flow_document(output_path, true);
    {
      // The document keeps the paragraphs' text: the file's own copy goes before the build.
      const std::string text = read_text_file(input_path);
      add_paragraphs_from_lines(*document, text);
    }
    _build(*document);
  } catch (const std::exception& e) {
    throw ConversionError(std::string("Error converting text file: ") + e.what());
  }
}

void PDFConverter::_convert_rtf_to_pdf(const std::string& input_path, const std::string& output_path) {
  if (!backends().available(backends::PdfLayout::name))
    throw ConversionError(messages::package_name("pdf-layout") + " is required for RTF conversion");
  try {
    auto document = _create_flow_document(output_path, false);
    {
      const std::string text = strip_groups(strip_control_words(read_text_file(input_path)));
      add_paragraphs_from_lines(*document, text);
    }
    _build(*document);
  } catch (const std::exception& e) {
    throw ConversionError(std::string("Error converting RTF file: ") + e.what());
  }
}

void PDFConverter::_convert_doc_to_pdf(const std::string&, const std::string&) {
  throw ConversionError(
      "DOC file conversion requires additional tools. Please convert DOC to DOCX first, or install " +
      std::string(messages::kDocTextPackage));
}

}  // namespace talvorin
