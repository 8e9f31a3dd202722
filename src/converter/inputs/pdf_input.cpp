// PDF inputs are re-written, not converted: the pages are copied into a new document,
// turned for landscape, and given their own document information. Whatever cannot
// or need not change ends in a plain copy of the input.
#include <filesystem>

#include "backends/api/pdf_pages.h"
#include "converter/conversion_error.h"
#include "converter/file_names.h"
#include "converter/pdf_converter.h"

namespace talvorin {

namespace fs = std::filesystem;

namespace {

// A byte copy that keeps the modification time and permissions, replacing output.
void copy_unchanged(const std::string& input_path, const std::string& output_path) {
  std::error_code ec;
  fs::copy_file(input_path, output_path, fs::copy_options::overwrite_existing, ec);
  if (!ec) fs::last_write_time(output_path, fs::last_write_time(input_path, ec), ec);
  if (!ec) fs::permissions(output_path, fs::status(input_path, ec).permissions(), ec);
  if (ec) throw ConversionError(ec.message() + ": '" + input_path + "'");
}

void set_fields(backends::PdfDocument& doc, const std::string& input_path, const std::string& orientation) {
  const std::string name = file_name_of(input_path);
  const bool portrait = orientation == "Portrait";
  doc.set_info("/Title", name);
  doc.set_info("/Author", portrait ? kStampAuthor : "Talvorin Converter");
  doc.set_info("/Subject", "Processed PDF - " + name);
  doc.set_info("/Creator", portrait ? kStampCreator : "Talvorin");
  doc.set_info("/Producer", portrait ? kStampProducer : "Talvorin PDF Converter");
  if (!portrait) doc.set_info("/Keywords", "Converted, Orientation: " + orientation);
}

}  // namespace

void PDFConverter::_process_pdf_with_settings(const std::string& input_path, const std::string& output_path) {
  auto* pages = backends().get<backends::PdfPages>();
  if (!pages) return copy_unchanged(input_path, output_path);

  // "compression" is read by the settings but changes nothing here.
  const std::string orientation = settings.get_string("page_orientation");
  const bool metadata = settings.get_bool("include_metadata");
  if (orientation == "Portrait" && !metadata) return copy_unchanged(input_path, output_path);
  if (orientation != "Portrait" && !backends().available("pdf-layout")) return copy_unchanged(input_path, output_path);
  try {
    auto source = pages->open(input_path);
    auto result = pages->create();
    result->append_pages(*source);
    if (orientation == "Landscape")
      for (int i = 0; i < source->page_count(); ++i)
        if (const PageSize box = source->media_box(i); box.width < box.height)
          result->set_rotation(i, source->rotation(i) + 90);
    if (metadata) {
      result->copy_info_from(*source);
      set_fields(*result, input_path, orientation);
    }
    result->write(output_path);
  } catch (const std::exception&) {
    // Damaged, password-protected or unwritable as a new document: the input as it is.
    copy_unchanged(input_path, output_path);
  }
}

}  // namespace talvorin
