#include "backends/pdf-layout/image_page.h"

#include <stdexcept>

namespace talvorin::backends::layout {

void write_image_page(const std::string&, PageSize, Rect, const ImageData&) {
  throw std::runtime_error("image pages are not built yet");
}

}  // namespace talvorin::backends::layout
