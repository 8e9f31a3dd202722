// What the CSV and workbook converter tests share: registries that hold the back-ends
// of one route, converting, and reading the PDFs back.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "converter/conversion_error.h"
#include "converter/pdf_converter.h"
#include "support/test_support.h"
#include "text/pdf_words.h"

namespace talvorin::test {

using Lines = std::vector<std::string>;

// The two lists differ only in their last entry: both hold the readers, so a test picks what draws
// the PDF, not what reads the input.
inline const std::vector<std::string> kRendered = {"table-reader", "workbook-reader", "html-renderer"};
inline const std::vector<std::string> kAsText = {"table-reader", "workbook-reader", "pdf-layout"};
inline const std::vector<std::string> kLinesOnly = {"pdf-layout"};

inline const std::string kGtkLoadError = "libgtk-3.so.0: cannot open shared object file: No such file or directory";

// name,value then r1,v1 ... rN,vN.
inline std::string numbered_csv(int rows) {
  // With rows = 2 this gives "name,value\nr1,v1\nr2,v2\n"; zero leaves the header alone.
  std::string csv = "name,value\n";
  for (int i = 1; i <= rows; ++i) csv += "r" + std::to_string(i) + ",v" + std::to_string(i) + "\n";
  return csv;
}

class TableInputTest : public testing::Test {
 protected:
  // Call this before converting. It replaces the registry and the converter together, since a
  // converter works on the registry it was built with.
  void use(const std::vector<std::string>& names) {
    registry = test::registry_with(names);
    converter = std::make_unique<PDFConverter>(registry);
  }
  std::string convert(const std::string& input) {
    const std::string output = converter->convert_to_pdf(input, out.path());
    std::string report;
    EXPECT_TRUE(test::qpdf_check_clean(output, &report)) << report;
    return output;
  }
  std::string convert_csv(const std::string& content, const std::string& name = "table.csv") {
    return convert(in.write(name, content));
  }
  // Only ConversionError is caught, so an exception of another type fails the test. A conversion
  // that succeeds yields "(no failure)", which then shows up in the comparison.
  std::string failure_of(const std::string& input) {
    try {
      converter->convert_to_pdf(input, out.path());
    } catch (const ConversionError& e) {
      return e.what();
    }
    return "(no failure)";
  }
  static Lines lines_of(const std::string& pdf) { return test::text_lines(test::pdf_raw_text(pdf)); }
  // The blanks at both ends let " Item 200 " match whole words even at the start or end of the
  // text.
  static std::string words_of(const std::string& pdf) { return " " + test::joined_words(test::pdf_words(pdf)) + " "; }

  std::shared_ptr<BackendRegistry> registry;
  std::unique_ptr<PDFConverter> converter;
  // Inputs and outputs have separate directories, so an empty out proves that a failed conversion
  // left no file.
  test::TempDir in, out;
};

}  // namespace talvorin::test
