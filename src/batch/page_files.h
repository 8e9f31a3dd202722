// Page split and combine: the files that take the place of a run's converted PDFs
// when the multipage setting asks for one PDF per page or one PDF for the whole run.
// Both write into the run's output folder (not the engine's subfolder), each file
// staged and renamed into place like every output, never over what the run wrote.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace talvorin {
class PDFConverter;
class RunOutputs;
}  // namespace talvorin

namespace talvorin::batch {

// "{base}_page_{NN}.pdf", the page number counted from 1 with at least two digits.
std::string page_file_name(const std::string& base, int page_number);
// The combined_file setting with ".pdf" appended unless it ends so (letter case counts).
std::string combined_file_name(const std::string& setting);

// Writes every page of the PDF at pdf_path into a file of its own in output_folder and
// returns their paths in page order; a PDF of one page or none is returned alone, and
// nothing is written. Throws ConversionError: the missing back-end's text, or "Error
// splitting PDF: " and the reason (page files written before stay).
std::vector<std::string> split_pdf_pages(const PDFConverter& converter, const std::string& pdf_path,
                                         const std::string& output_folder, std::shared_ptr<RunOutputs> run);

// Writes the pages of the PDFs at paths that still exist, file after file, into one
// file in output_folder named by the combined_file setting, and returns its path.
// Throws ConversionError: the missing back-end's text, or the reason as it is.
std::string combine_pdfs(const PDFConverter& converter, const std::vector<std::string>& paths,
                         const std::string& output_folder, std::shared_ptr<RunOutputs> run);

}  // namespace talvorin::batch
