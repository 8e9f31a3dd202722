// Words of a PDF with their boxes, as `pdftotext -bbox` reads them back.
#pragma once

#include <string>
#include <vector>

namespace talvorin::test {

struct PdfWord {
  std::string text;
  double x_min, y_min, x_max, y_max;  // points, origin at the page's top left
};

struct PdfPage {
  double width = 0, height = 0;
  std::vector<PdfWord> words;
};

std::vector<PdfPage> pdf_words(const std::string& path);

// The words of every page in order, joined with single blanks.
std::string joined_words(const std::vector<PdfPage>& pages);

// `pdftotext -raw`: the text in the order it was drawn, lines kept apart.
std::string pdf_raw_text(const std::string& path);

// The lines of text, blank ones left out.
std::vector<std::string> text_lines(const std::string& text);

}  // namespace talvorin::test
