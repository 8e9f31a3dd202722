/*
 * Produces the page files of a split PDF and the single file of a combined run. Both entry points
 * fetch the PdfPages back-end from the converter, then hand a writing callback to write_output,
 * which claims a name, lets the callback fill a staging file and commits it. Failures leave as
 * ConversionError, so callers have one exception type with a text fit for the user.
 */
#include "batch/page_files.h"

#include <cstdio>
#include <exception>
#include <filesystem>

#include "backends/api/pdf_pages.h"
#include "converter/conversion_error.h"
#include "converter/file_names.h"
#include "converter/messages.h"
#include "converter/output_naming.h"
#include "converter/pdf_converter.h"

namespace talvorin::batch {

namespace {

backends::PdfPages& pdf_pages_for(const PDFConverter& converter, const char* task) {
  auto* pages = converter.backends().get<backends::PdfPages>();
  if (!pages) throw ConversionError(messages::required_for("pdf-pages", task));
  return *pages;
}

// Writes one file named name (or the next free name) in folder: write fills the
// staging file, which then takes the name in one rename.
template <class Write>
std::string write_output(const std::string& folder, const std::string& name, bool overwrite,
                         const std::string& source, const std::shared_ptr<RunOutputs>& run, const Write& write) {
  // The claim is declared first because the reservation holds a pointer to it and must be
  // destroyed before it. If write throws, commit is never reached and no finished file takes the
  // name.
  OutputClaim claim(run);
  OutputReservation output(folder, name, overwrite, source, &claim);
  write(output.staging_path());
  output.commit();
  return output.final_path();
}

}  // namespace

// The width is a minimum: page 7 gives "07" and page 123 gives "123". Sixteen bytes hold any
// 32-bit int with its sign and terminator.
std::string page_file_name(const std::string& base, int page_number) {
  char number[16];
  std::snprintf(number, sizeof number, "%02d", page_number);
  return base + "_page_" + number + ".pdf";
}

std::string combined_file_name(const std::string& setting) {
  return setting.ends_with(".pdf") ? setting : setting + ".pdf";
}

std::vector<std::string> split_pdf_pages(const PDFConverter& converter, const std::string& pdf_path,
                                         const std::string& output_folder, std::shared_ptr<RunOutputs> run) {
  // Fetched outside the try block, so the missing back-end's text does not get the "Error
  // splitting PDF: " prefix.
  backends::PdfPages& pages = pdf_pages_for(converter, "splitting PDFs");
  try {
    const auto document = pages.open(pdf_path);
    const int count = document->page_count();
    if (count <= 1) return {pdf_path};
    const bool overwrite = converter.settings.get_bool("overwrite");
    const std::string base = file_stem(pdf_path);
    std::vector<std::string> written;
    // The back-end counts pages from 0 and the names from 1: for base "report", page 0 goes to
    // "report_page_01.pdf".
    for (int i = 0; i < count; ++i)
      written.push_back(write_output(output_folder, page_file_name(base, i + 1), overwrite, pdf_path, run,
                                     [&](const std::string& staging) { document->write_page(i, staging); }));
    return written;
  } catch (const std::exception& e) {
    throw ConversionError(std::string("Error splitting PDF: ") + e.what());
  }
}

std::string combine_pdfs(const PDFConverter& converter, const std::vector<std::string>& paths,
                         const std::string& output_folder, std::shared_ptr<RunOutputs> run) {
  backends::PdfPages& pages = pdf_pages_for(converter, "combining PDFs");
  std::vector<std::string> present;
  for (const std::string& path : paths) {
    // With the error_code overload, a path that cannot be examined counts as absent instead of
    // throwing.
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) present.push_back(path);
  }
  // A file of no pages would stand for nothing.
  if (present.empty()) throw ConversionError("None of the PDFs to combine exists any more");
  try {
    return write_output(output_folder, combined_file_name(converter.settings.get_string("combined_file")),
                        converter.settings.get_bool("overwrite"), {}, run,
                        [&](const std::string& staging) { pages.merge(present, staging); });
  } catch (const ConversionError&) {
    // Passed on unchanged; the handler below gives other exceptions the same type, keeping their
    // text.
    throw;
  } catch (const std::exception& e) {
    throw ConversionError(e.what());
  }
}

}  // namespace talvorin::batch
