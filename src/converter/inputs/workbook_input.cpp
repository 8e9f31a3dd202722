#include "converter/pdf_converter.h"

namespace talvorin {

void PDFConverter::_convert_excel_to_pdf(const std::string& input_path, const std::string&) {
  _not_implemented(input_path);
}

}  // namespace talvorin
