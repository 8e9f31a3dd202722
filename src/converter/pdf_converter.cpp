/*
 * Turns one input file into one PDF by looking up its extension in a table of member-function
 * pointers and running the matching converter. The output name is checked and reserved before the
 * converter runs, the converter writes to the reservation's staging path, and only a commit after
 * the metadata stamp puts the file under its final name. An exception anywhere before that leaves
 * the final name untouched, because the reservation's destructor clears the staging file. The same
 * table supplies the supported extensions and tells which inputs make it worth starting the HTML
 * renderer early.
 */
#include "converter/pdf_converter.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "backends/api/html_renderer.h"
#include "backends/api/pdf_layout.h"
#include "backends/api/pdf_pages.h"
#include "backends/api/process_info.h"
#include "common/strings.h"
#include "converter/conversion_error.h"
#include "converter/file_names.h"
#include "converter/output_naming.h"

namespace talvorin {

namespace fs = std::filesystem;

namespace {

using Converter = void (PDFConverter::*)(const std::string&, const std::string&);

// The long-lived renderer a route prints through first, worth starting before its
// first file.
enum class Renderer { None, Html };

// One route: extensions that share a converter. A row that names no renderer gets None, so
// start_renderers_early doesn't count its files.
struct DispatchRow {
  std::vector<std::string> extensions;
  Converter converter;
  Renderer renderer = Renderer::None;
};

// Extension -> converter, tested in this order; its rows are the supported formats.
const std::vector<DispatchRow>& dispatch_table() {
  // Built once, on first use, and never changed, so the row pointers that row_for hands out stay
  // valid and several threads may read them. A format added here also appears in
  // supported_formats.
  static const std::vector<DispatchRow> table = {
      {{".pdf"}, &PDFConverter::_process_pdf_with_settings},
      {{".jpg", ".jpeg", ".png", ".bmp", ".tiff", ".tif", ".gif"}, &PDFConverter::_convert_image_to_pdf},
      {{".heic"}, &PDFConverter::_convert_heic_to_pdf},
      {{".txt"}, &PDFConverter::_convert_text_to_pdf},
      {{".docx"}, &PDFConverter::_convert_docx_to_pdf, Renderer::Html},
      {{".csv"}, &PDFConverter::_convert_csv_to_pdf, Renderer::Html},
      {{".xlsx", ".xls"}, &PDFConverter::_convert_excel_to_pdf, Renderer::Html},
      {{".rtf"}, &PDFConverter::_convert_rtf_to_pdf},
      {{".doc"}, &PDFConverter::_convert_doc_to_pdf},
      {{".html", ".htm", ".mht"}, &PDFConverter::_convert_html_to_pdf, Renderer::Html},
      {{".md", ".markdown"}, &PDFConverter::_convert_markdown_to_pdf, Renderer::Html},
      {{".svg"}, &PDFConverter::_convert_svg_to_pdf},
      {{".json"}, &PDFConverter::_convert_json_to_pdf, Renderer::Html},
      {{".xml"}, &PDFConverter::_convert_xml_to_pdf, Renderer::Html},
  };
  return table;
}

// The row of an extension, or none for an unsupported one.
const DispatchRow* row_for(std::string_view ext) {
  // The comparison is exact, so ext must come in lower case with its dot: ".PDF" would find no
  // row.
  for (const auto& row : dispatch_table())
    for (const auto& e : row.extensions)
      if (e == ext) return &row;
  return nullptr;
}

std::set<std::string> extensions_of_dispatch_table() {
  std::set<std::string> out;
  for (const auto& row : dispatch_table()) out.insert(row.extensions.begin(), row.extensions.end());
  return out;
}

// Bytes in units of 1048576 with one decimal: 1572864 gives "1.5".
std::string megabytes(std::uint64_t bytes) {
  char text[64];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / 1048576.0);
  return text;
}

}  // namespace

PDFConverter::PDFConverter(std::shared_ptr<BackendRegistry> backends)
    : supported_formats(extensions_of_dispatch_table()), backends_(std::move(backends)) {}

std::string PDFConverter::convert_to_pdf(const std::string& input_path, const std::string& output_folder) {
  // A fresh claim brings its own RunOutputs, so outputs of earlier calls through this overload
  // count as earlier runs and the overwrite setting applies to them.
  OutputClaim claim;
  return convert_to_pdf(input_path, output_folder, claim);
}

std::string PDFConverter::convert_to_pdf(const std::string& input_path, const std::string& output_folder,
                                         OutputClaim& claim) {
  const std::string ext = file_extension(input_path);
  const DispatchRow* row = row_for(ext);
  const Converter converter = row ? row->converter : nullptr;
  if (!converter) throw ConversionError("Unsupported file format: " + ext);

  // No limit, a limit of 0 or no ProcessInfo back-end means no check. Memory is measured once,
  // before the conversion; growth during it is not caught here.
  if (auto limit = _get_memory_limit_bytes(); limit && *limit != 0) {
    if (auto* info = backends_->get<backends::ProcessInfo>()) {
      const auto current = static_cast<std::int64_t>(info->resident_bytes());
      if (current > *limit)
        throw ConversionError("Memory limit exceeded. Current: " + megabytes(current) +
                              " MB, Limit: " + megabytes(*limit) + " MB");
    }
  }

  // Outputs stay inside the output folder: the names are checked before anything is made.
  const bool subfolder = settings.get_bool("create_subfolder");
  const std::string subfolder_name = settings.get_string("subfolder_name");
  const std::string pattern = settings.get_string("filename_pattern");
  std::string unsafe = unsafe_output_setting("filename_pattern", pattern);
  if (unsafe.empty() && subfolder) unsafe = unsafe_output_setting("subfolder_name", subfolder_name);
  const std::string name = expand_filename_pattern(pattern, file_stem(input_path), std::time(nullptr));
  // The expanded name is checked as well as the pattern, since the input's stem has been filled in
  // by now. The first refusal found is the one reported.
  if (unsafe.empty()) unsafe = unsafe_output_file_name(name);
  if (!unsafe.empty()) throw ConversionError(unsafe);

  fs::path folder(output_folder);
  if (subfolder) {
    folder /= subfolder_name;
    std::error_code ec;
    // A folder that already exists is no error, so conversions can share the subfolder.
    fs::create_directories(folder, ec);
    if (ec) throw ConversionError(ec.message() + ": '" + folder.string() + "'");
  }

  OutputReservation output(folder.string(), name, settings.get_bool("overwrite"), input_path, &claim);

  (this->*converter)(input_path, output.staging_path());

  // The stamp has to come before commit(), which moves the staging file away from this path. PDF
  // inputs get no stamp here.
  if (ext != ".pdf") _add_pdf_metadata(output.staging_path(), input_path);
  output.commit();
  return output.final_path();
}

void PDFConverter::start_renderers_early(const std::vector<std::string>& input_paths, std::size_t at_once) const {
  // Counts files, not distinct formats: five HTML-route inputs with at_once 3 ask for three
  // renderers, two inputs ask for two. Unsupported inputs have no row and don't count.
  const auto pages = static_cast<std::size_t>(std::count_if(input_paths.begin(), input_paths.end(), [](const std::string& path) {
    const DispatchRow* row = row_for(file_extension(path));
    return row && row->renderer == Renderer::Html;
  }));
  if (pages == 0) return;
  if (auto* renderer = backends_->get<backends::HtmlRenderer>()) renderer->start_early(std::min(pages, at_once));
}

void PDFConverter::_add_pdf_metadata(const std::string& pdf_path, const std::string& input_path) {
  if (!settings.get_bool("include_metadata")) return;
  auto* pages = backends_->get<backends::PdfPages>();
  if (!pages) return;
  const std::map<std::string, std::string> fields = {
      {"/Title", file_name_of(input_path)},
      {"/Author", kStampAuthor},
      {"/Subject", "Converted from " + to_upper(file_extension(input_path))},
      {"/Creator", kStampCreator},
      {"/Producer", kStampProducer},
  };
  // In the same folder as pdf_path, so the rename below stays within one file system and replaces
  // the file only once the new one is fully written.
  const std::string tmp = pdf_path + ".tmp";
  try {
    // A file of bare pages takes the fields as an appended update: the same document
    // as a re-written one, without copying every page's streams.
    if (pages->update_info_in_place(pdf_path, fields)) return;
    auto source = pages->open(pdf_path);
    auto stamped = pages->create();
    stamped->append_pages(*source);
    // The source's fields are copied first so that the stamp's values, set next, win where both
    // have a key.
    stamped->copy_info_from(*source);
    for (const auto& [key, value] : fields) stamped->set_info(key, value);
    stamped->write(tmp);
    fs::rename(tmp, pdf_path);
  } catch (const std::exception&) {
    // The stamp is a nicety: the file stays as the converter wrote it.
    std::error_code ec;
    // The error_code form doesn't throw, and a tmp that was never created is no error.
    fs::remove(tmp, ec);
  }
}

std::unique_ptr<backends::FlowDocument> PDFConverter::_create_flow_document(const std::string& output_path,
                                                                            bool configured_margin) const {
  auto* layout = backends_->get<backends::PdfLayout>();
  // A missing layout back-end surfaces as a plain runtime_error, not a ConversionError.
  if (!layout) throw std::runtime_error("pdf-layout is not available");
  std::optional<Margins> margins;
  if (configured_margin) margins = Margins::all(_get_margins());
  return layout->create_document(output_path, _get_page_size(), margins);
}

void PDFConverter::_build(backends::FlowDocument& document) const {
  document.build([this](int page) { _add_page_elements(page); });
}

}  // namespace talvorin
