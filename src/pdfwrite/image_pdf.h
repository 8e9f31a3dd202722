// A one-page PDF that holds one image: a JPEG stored as its own bytes (DCTDecode)
// or pixel rows stored losslessly (FlateDecode), drawn with one transform.
#pragma once

#include <array>
#include <string>

#include "common/geometry.h"
#include "common/image_data.h"

namespace talvorin::pdfwrite {

// The drawing transform (a b c d e f) that maps the stored image onto placement,
// turned and mirrored as its EXIF orientation (1 to 8) says.
std::array<double, 6> image_transform(Rect placement, int orientation);

// Writes the page; throws std::runtime_error when the image data is unusable or the
// file cannot be written.
void write_image_pdf(const std::string& path, PageSize page, Rect placement, const ImageData& image);

}  // namespace talvorin::pdfwrite
