// A one-page PDF that holds one image.
#pragma once

#include <string>

#include "backends/api/pdf_layout.h"

namespace talvorin::backends::layout {

void write_image_page(const std::string& output_path, PageSize page, Rect placement, const ImageData& image);

}  // namespace talvorin::backends::layout
