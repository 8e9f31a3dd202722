// Plain text, RTF and DOC.
//
// - Plain text: every non-blank line a paragraph, with the configured margin.
// - RTF: read by our own reader (rtf_text.h) into paragraphs, line breaks kept; set
//   with the layout's own margins.
// - DOC: refused, with advice.
#include <exception>
#include <string>

#include "backends/api/pdf_layout.h"
#include "converter/conversion_error.h"
#include "converter/messages.h"
#include "converter/pdf_converter.h"
#include "converter/rtf_text.h"
#include "converter/text_reading.h"

namespace talvorin {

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
      add_paragraphs(*document, rtf_paragraphs(read_file_bytes(input_path)));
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
