// A page that holds one image is written directly rather than through Cairo: a JPEG
// goes in as its own bytes, and no image surface (with its snapshot copy of the
// pixels) is ever made.
#include "backends/pdf-layout/image_page.h"

#include "pdfwrite/image_pdf.h"

namespace talvorin::backends::layout {

void write_image_page(const std::string& output_path, PageSize page, Rect placement, const ImageData& image) {
  pdfwrite::write_image_pdf(output_path, page, placement, image);
}

}  // namespace talvorin::backends::layout
