// heif-codec: decodes HEIF photos (.heic) for the built-in image codec, which
// joins it at engine load so that such files open like any other image.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace talvorin::backends {

// A decoded HEIF image: 8 bits per channel, rows top to bottom without padding,
// the file's own rotation and mirroring already applied.
struct HeifPixels {
  int width = 0;
  int height = 0;
  int channels = 3;  // 3 (RGB) or 4 (RGBA, alpha not premultiplied)
  std::vector<unsigned char> data;
};

class HeifCodec {
 public:
  static constexpr std::string_view name = "heif-codec";
  virtual ~HeifCodec() = default;

  // Whether a file beginning with these bytes is one this decoder reads (the first
  // 12 bytes suffice).
  virtual bool recognises(std::string_view head) const = 0;
  // Decodes the file's primary image.
  virtual HeifPixels decode(const std::string& path) const = 0;
};

}  // namespace talvorin::backends
