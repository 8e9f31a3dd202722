// The kinds of image file the codec opens, told by their first bytes, and the
// decoder of each: libvips' loaders, and the joined heif-codec back-end.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "converter/image_vips.h"

namespace talvorin::backends {
class HeifCodec;
}

namespace talvorin::image {

enum class Format { Jpeg, Png, Gif, Tiff, Bmp, Heif };

// The first bytes of a file, enough to tell its kind; throws when it cannot be read.
std::string read_head(const std::string& path);

// The kind of a file that begins with head; heif is the joined HEIF decoder, if any.
std::optional<Format> identify(std::string_view head, const backends::HeifCodec* heif);

// Decodes the first frame, read once from top to bottom. Truncated files fail.
VipsRef load(const std::string& path, Format format, const backends::HeifCodec* heif);

}  // namespace talvorin::image
