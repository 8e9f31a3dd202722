// Pixels made ready for a PDF page: 8-bit RGB or grey with no transparency, turned
// upright when asked, and black-and-white images packed to one bit.
#pragma once

#include <optional>
#include <vector>

#include "converter/image_vips.h"

namespace talvorin::image {

// Converts any pixel format to 8-bit RGB or grey; transparency of every kind (an
// alpha channel, a palette's or a grey image's transparent colour) is composited
// onto white.
VipsRef prepare(VipsImage* in);

// The image turned and mirrored as its EXIF orientation (1 to 8) says.
VipsRef upright(VipsImage* in, int orientation);

// One-bit rows (1 is white, each row padded to whole bytes) when every pixel of the
// 8-bit grey rows is black or white; empty otherwise.
std::optional<std::vector<unsigned char>> pack_bilevel(const unsigned char* grey, int width, int height);

}  // namespace talvorin::image
