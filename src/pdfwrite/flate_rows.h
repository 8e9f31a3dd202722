// Pixel rows compressed with Flate, each row led by the PNG filter that suits it
// (what PDF calls /Predictor 15): photos stored losslessly shrink far more than
// with plain Flate.
#pragma once

#include <cstddef>

#include "pdfwrite/pdf_file.h"

namespace talvorin::pdfwrite {

// Writes the compressed rows to out and returns the number of bytes written.
// bytes_per_pixel is the filter's step (1 for grey and one-bit rows, 3 for RGB).
std::size_t write_flate_rows(PdfFile& out, const unsigned char* rows, std::size_t row_count, std::size_t row_bytes,
                             int bytes_per_pixel);

}  // namespace talvorin::pdfwrite
