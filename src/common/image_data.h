// An image as it goes onto a page: what the PDF writer and the layout's image pages take.
#pragma once

#include <string_view>

namespace talvorin {

// Pixels to place on a page: a JPEG file's own bytes (embedded as they are), or
// uncompressed rows top to bottom.
struct ImageData {
  enum class Kind { Jpeg, Pixels };
  Kind kind = Kind::Pixels;
  int width = 0;   // of the stored pixels, before orientation
  int height = 0;
  int channels = 3;  // 1 (grey) or 3 (RGB)
  int bits = 8;      // 8, or 1 for one-bit grey
  std::string_view data;
  // EXIF orientation (1 to 8) that the page's drawing transform applies; the
  // placement rectangle is in the oriented image's proportions.
  int orientation = 1;
};

}  // namespace talvorin
