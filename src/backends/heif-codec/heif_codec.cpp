// heif-codec: HEIF decoding on libheif.
#include "backends/api/heif_codec.h"

#include <libheif/heif.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "backends/api/backend.h"

namespace talvorin::backends {

namespace {

// The release function is part of the type, so the deleter holds no state. T is const for handles
// and images because their release functions take const pointers.
template <class T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { Free(p); }
};
using Context = std::unique_ptr<heif_context, Deleter<heif_context, heif_context_free>>;
using Handle = std::unique_ptr<heif_image_handle, Deleter<const heif_image_handle, heif_image_handle_release>>;
using Image = std::unique_ptr<heif_image, Deleter<const heif_image, heif_image_release>>;

// Turns libheif's error results into exceptions that name the file; the message pointer may be
// null.
void check(heif_error error, const std::string& path) {
  if (error.code != heif_error_Ok)
    throw std::runtime_error("cannot decode HEIF image '" + path +
                             "': " + (error.message ? error.message : "unknown error"));
}

class LibheifCodec final : public HeifCodec {
 public:
  // Throws when HEVC decoding is unavailable, so such a codec fails on construction rather than at
  // its first photo.
  LibheifCodec() {
    heif_init(nullptr);
    // Without an HEVC decoder plugin libheif opens HEIC files but cannot show them.
    if (!heif_have_decoder_for_format(heif_compression_HEVC))
      throw std::runtime_error("libheif " + std::string(heif_get_version()) + " has no HEVC decoder");
  }

  bool recognises(std::string_view head) const override {
    // The first 12 bytes hold the size, type and main brand of the leading file type box; less
    // cannot identify the format.
    if (head.size() < 12) return false;
    return heif_check_filetype(reinterpret_cast<const uint8_t*>(head.data()), static_cast<int>(head.size())) ==
           heif_filetype_yes_supported;
  }

  HeifPixels decode(const std::string& path) const override {
    // The owners are declared in the order context, handle, image, so they are released in
    // reverse, also when a later step throws.
    Context context(heif_context_alloc());
    if (!context) throw std::runtime_error("out of memory decoding HEIF image");
    check(heif_context_read_from_file(context.get(), path.c_str(), nullptr), path);

    heif_image_handle* raw_handle = nullptr;
    check(heif_context_get_primary_image_handle(context.get(), &raw_handle), path);
    // Takes ownership only after check has passed, and before anything else can throw.
    Handle handle(raw_handle);

    const bool alpha = heif_image_handle_has_alpha_channel(handle.get());
    // Photos of more than 8 bits (10-bit HDR) are decoded at their depth and scaled.
    const int bits = std::max(8, heif_image_handle_get_luma_bits_per_pixel(handle.get()));
    // bits is at least 8, even when libheif reports the depth as undefined with -1. Above 8, each
    // sample takes two bytes, low byte first, which the loop below relies on.
    const heif_chroma chroma = bits > 8
                                   ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
                                   : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    heif_image* raw_image = nullptr;
    // Decoding applies the file's rotation and mirroring (its default).
    check(heif_decode_image(handle.get(), &raw_image, heif_colorspace_RGB, chroma, nullptr), path);
    Image image(raw_image);

    HeifPixels out;
    out.channels = alpha ? 4 : 3;
    out.width = heif_image_get_width(image.get(), heif_channel_interleaved);
    out.height = heif_image_get_height(image.get(), heif_channel_interleaved);
    // The stride is the distance between rows in bytes and may include padding, so rows are found
    // through it and not through the width.
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    if (!plane || out.width <= 0 || out.height <= 0)
      throw std::runtime_error("HEIF image '" + path + "' has no pixels");

    // Samples in one output row: 100 pixels with alpha make 400. The output has one byte per
    // sample and no padding. Widening before multiplying keeps large images from overflowing int.
    const std::size_t samples = static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.channels);
    out.data.resize(samples * static_cast<std::size_t>(out.height));
    // The largest value at this depth, 1023 for 10 bits.
    const unsigned max = (1u << bits) - 1;
    for (int y = 0; y < out.height; ++y) {
      const uint8_t* row = plane + static_cast<std::size_t>(stride) * static_cast<std::size_t>(y);
      unsigned char* dest = out.data.data() + samples * static_cast<std::size_t>(y);
      if (bits == 8) {
        // Samples of 8 bits already have the output's layout, so the row is copied without its
        // padding.
        std::memcpy(dest, row, samples);
        continue;
      }
      for (std::size_t i = 0; i < samples; ++i) {
        const unsigned value = row[2 * i] | row[2 * i + 1] << 8;
        // Scales to 0..255, rounding to nearest by adding half the divisor. For 10 bits, 512 gives
        // (130560 + 511) / 1023 = 128, and 1023 gives 255. The min keeps a value above the depth's
        // range from wrapping round in the byte.
        dest[i] = static_cast<unsigned char>((std::min(value, max) * 255 + max / 2) / max);
      }
    }
    return out;
  }
};

}  // namespace

}  // namespace talvorin::backends

TALVORIN_BACKEND(talvorin::backends::HeifCodec, new talvorin::backends::LibheifCodec())
