/*
 * Tells an image file's kind from its opening bytes and turns the file into a libvips image. The
 * bytes from read_head go to identify, and the Format it finds goes to load; both search the same
 * table, so a further kind decoded by libvips needs a Format value and one row. HEIF has no row:
 * its decoder, which may be null, is asked after the table and delivers finished pixels.
 */
#include "converter/image_sources.h"

#include <cerrno>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <vector>

#include "backends/api/heif_codec.h"
#include "common/file_error.h"

namespace talvorin::image {

namespace {

using namespace std::string_view_literals;

using Loader = int (*)(const char* filename, VipsImage** out, ...);

struct Kind {
  Format format;
  std::vector<std::string_view> signatures;
  Loader loader;
};

// One row per kind libvips decodes for us. BMP comes through libvips' ImageMagick
// loader; the others through libvips' own.
const std::vector<Kind>& kinds() {
  // The sv suffix keeps the zero bytes inside a signature: "II*\0" counts four bytes, where a
  // plain C string would end after three.
  static const std::vector<Kind> table = {
      {Format::Jpeg, {"\xFF\xD8\xFF"sv}, vips_jpegload},
      {Format::Png, {"\x89PNG\r\n\x1A\n"sv}, vips_pngload},
      {Format::Gif, {"GIF87a"sv, "GIF89a"sv}, vips_gifload},
      {Format::Tiff, {"II*\0"sv, "MM\0*"sv, "II+\0"sv, "MM\0+"sv}, vips_tiffload},
      {Format::Bmp, {"BM"sv}, vips_magickload},
  };
  return table;
}

void free_pixels(VipsImage*, gpointer pixels) { delete static_cast<std::vector<unsigned char>*>(pixels); }

// The HEIF decoder's pixels, handed to libvips without a copy and freed with the image.
VipsRef load_heif(const std::string& path, const backends::HeifCodec& heif) {
  backends::HeifPixels decoded = heif.decode(path);
  // The image will point straight at this vector's data, so the vector moves to the heap and must
  // stay unchanged until the image closes.
  auto pixels = std::make_unique<std::vector<unsigned char>>(std::move(decoded.data));
  VipsImage* image = vips_image_new_from_memory(pixels->data(), pixels->size(), decoded.width, decoded.height,
                                                decoded.channels, VIPS_FORMAT_UCHAR);
  if (!image) fail_with_vips_error("cannot use the decoded pixels of '" + path + "'");
  // Ownership passes to the signal handler only now; had the image not been made, the unique_ptr
  // would still free the pixels.
  g_signal_connect(image, "postclose", G_CALLBACK(free_pixels), pixels.release());
  image->Type = VIPS_INTERPRETATION_sRGB;
  return VipsRef(image);
}

}  // namespace

std::string read_head(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw file_error(errno, path);
  std::string head(64, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  // A file shorter than 64 bytes gives a shorter head, and an empty file an empty one.
  head.resize(static_cast<std::size_t>(in.gcount()));
  return head;
}

std::optional<Format> identify(std::string_view head, const backends::HeifCodec* heif) {
  // A head shorter than a signature cannot match it, because substr then yields too few bytes.
  for (const Kind& kind : kinds())
    for (std::string_view signature : kind.signatures)
      if (head.substr(0, signature.size()) == signature) return kind.format;
  if (heif && heif->recognises(head)) return Format::Heif;
  return std::nullopt;
}

VipsRef load(const std::string& path, Format format, const backends::HeifCodec* heif) {
  if (format == Format::Heif) {
    if (!heif) throw std::runtime_error("cannot identify image file '" + path + "'");
    return load_heif(path, *heif);
  }
  for (const Kind& kind : kinds()) {
    if (kind.format != format) continue;
    return make_image(
        [&](VipsImage** out) {
          return kind.loader(path.c_str(), out, "access", VIPS_ACCESS_SEQUENTIAL, "fail_on", VIPS_FAIL_ON_TRUNCATED,
                             nullptr);
        },
        "cannot decode image file '" + path + "'");
  }
  // Reached only by a Format that has no row in the table.
  throw std::runtime_error("cannot identify image file '" + path + "'");
}

}  // namespace talvorin::image
