// What a JPEG file's markers tell without decoding it: enough to decide whether its
// bytes can go into a PDF as they are.
#pragma once

#include <optional>
#include <string_view>

namespace talvorin::image {

struct JpegFacts {
  int width = 0;
  int height = 0;
  int components = 0;
  int orientation = 1;  // EXIF Orientation, 1 when absent or out of range
  // Baseline, extended or progressive Huffman coding of 8-bit grey or YCbCr/RGB
  // samples: what every PDF reader's DCTDecode filter shows correctly.
  bool embeddable = false;
};

// Walks the stream from its start-of-image to its end-of-image marker. Empty when
// the bytes are not a whole JPEG stream (not one at all, damaged, or cut short).
std::optional<JpegFacts> read_jpeg_facts(std::string_view bytes);

// The Orientation tag of an APP1 "Exif" segment's payload; 1 when it has none.
int exif_orientation(std::string_view app1);

}  // namespace talvorin::image
