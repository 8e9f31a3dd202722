// PDFConverter: the conversion engine. One call of convert_to_pdf turns one input
// file into one PDF file. Safe to call on several threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/geometry.h"
#include "converter/backend_registry.h"
#include "converter/settings.h"

namespace talvorin {

namespace backends {
class FlowDocument;
}
class OutputClaim;

// The fixed fields of the document information the converter stamps.
inline constexpr const char* kStampAuthor = "TALVORIN Converter";
inline constexpr const char* kStampCreator = "TALVORIN";
inline constexpr const char* kStampProducer = "TALVORIN PDF Converter - Developed by Ostrelle Software 2026";

class PDFConverter {
 public:
  explicit PDFConverter(std::shared_ptr<BackendRegistry> backends = BackendRegistry::process());

  ConversionSettings settings;
  // The 24 accepted extensions, lower case with their dot.
  const std::set<std::string> supported_formats;

  // Converts input into a PDF in output_folder and returns the PDF's path; throws
  // ConversionError with the message for the user. The call is a run of its own.
  std::string convert_to_pdf(const std::string& input_path, const std::string& output_folder);
  // The same as one conversion of a run: claim holds its output within the run, which
  // never replaces its own outputs and may withdraw the conversion.
  std::string convert_to_pdf(const std::string& input_path, const std::string& output_folder, OutputClaim& claim);

  // Starts in the background the long-lived renderers these inputs' conversions
  // print through, for up to at_once conversions at a time: a run calls it as it
  // begins, so their start overlaps its first files. Starts nothing for inputs that
  // need none; a start that fails is left to the conversions to meet.
  void start_renderers_early(const std::vector<std::string>& input_paths, std::size_t at_once) const;

  // Writes the document-information stamp into pdf_path; never fails.
  void _add_pdf_metadata(const std::string& pdf_path, const std::string& input_path);

  // The five read operations of the settings.
  PageSize _get_page_size() const { return settings.page_size(); }
  double _get_margins() const { return settings.margins(); }
  double _get_quality_dpi() const { return settings.quality_dpi(); }
  std::optional<long long> _get_timeout_seconds() const { return settings.timeout_seconds(); }
  std::optional<std::int64_t> _get_memory_limit_bytes() const { return settings.memory_limit_bytes(); }

  // The hook run as every laid-out page begins: our pages carry no header or footer.
  void _add_page_elements(int /*page_number*/) const {}

  const BackendRegistry& backends() const { return *backends_; }
  // The registry itself, for loading a back-end installed while the application runs.
  std::shared_ptr<BackendRegistry> backend_registry() const { return backends_; }

  // The converters, one per input kind; each writes output_path or throws.
  void _process_pdf_with_settings(const std::string& input_path, const std::string& output_path);
  void _convert_image_to_pdf(const std::string& input_path, const std::string& output_path);
  void _convert_heic_to_pdf(const std::string& input_path, const std::string& output_path);
  void _convert_text_to_pdf(const std::string& input_path, const std::string& output_path);
  void _convert_docx_to_pdf(const std::string& input_path, const std::string& output_path);
  void _convert_csv_to_pdf(const std::string& input_path, const std::string& output_path);
  void _convert_excel_to_pdf(const std::string& input_path, const std::string& output_path);
  void _convert_rtf_to_pdf(const std::string& input_path, const std::string& output_path);
  void _convert_doc_to_pdf(const std::string& input_path, const std::string& output_path);
  void _convert_html_to_pdf(const std::string& input_path, const std::string& output_path);
  void _convert_markdown_to_pdf(const std::string& input_path, const std::string& output_path);
  void _convert_svg_to_pdf(const std::string& input_path, const std::string& output_path);
  void _convert_json_to_pdf(const std::string& input_path, const std::string& output_path);
  void _convert_xml_to_pdf(const std::string& input_path, const std::string& output_path);

 private:
  // A flowing document of the configured page size, with the configured margin on
  // every side or, when configured_margin is false, the layout's own margins.
  std::unique_ptr<backends::FlowDocument> _create_flow_document(const std::string& output_path,
                                                                bool configured_margin) const;
  // Builds the document with the page hook.
  void _build(backends::FlowDocument& document) const;

  std::shared_ptr<BackendRegistry> backends_;
};

}  // namespace talvorin
