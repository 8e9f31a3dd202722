/*
 * Brings decoded pixels into the few forms a PDF page can draw. The two image steps take a
 * borrowed VipsImage, hold a reference of their own and replace it with the result of one libvips
 * operation after another; a failed operation throws out of make_image. Bit packing works on plain
 * bytes instead, so it needs pixels already reduced to one 8-bit grey band.
 */
#include "converter/image_prepare.h"

#include <memory>

namespace talvorin::image {

namespace {

bool is_grey(VipsImage* in) {
  const VipsInterpretation kind = vips_image_guess_interpretation(in);
  // One or two bands count as grey whatever the image's tag says.
  return kind == VIPS_INTERPRETATION_B_W || kind == VIPS_INTERPRETATION_GREY16 || in->Bands <= 2;
}

}  // namespace

// When nothing has to change, the result is a further reference to the same image, not a copy.
VipsRef prepare(VipsImage* in) {
  const VipsInterpretation target = is_grey(in) ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB;
  VipsRef image = VipsRef::share(in);
  const auto to_8_bits = [&] {
    if (image->BandFmt == VIPS_FORMAT_UCHAR) return;
    image = make_image([&](VipsImage** out) { return vips_cast_uchar(image.get(), out, nullptr); },
                       "cannot convert the image's colours");
  };

  // 16-bit, CMYK, Lab and the rest become 8-bit sRGB or grey; an alpha band is
  // carried along, scaled to 0-255.
  if (vips_colourspace_issupported(image.get()) && vips_image_guess_interpretation(image.get()) != target)
    image = make_image([&](VipsImage** out) { return vips_colourspace(image.get(), out, target, nullptr); },
                       "cannot convert the image's colours");
  to_8_bits();

  // Palette and grey transparency arrive from the loaders as an alpha band too, so
  // this one step puts every kind of transparent area on white.
  if (vips_image_hasalpha(image.get())) {
    // The single value serves for every band. The array must outlive the vips_flatten call, and
    // the deleter releases it even when make_image throws.
    std::unique_ptr<VipsArrayDouble, void (*)(VipsArrayDouble*)> white(
        vips_array_double_newv(1, 255.0), [](VipsArrayDouble* a) { vips_area_unref(VIPS_AREA(a)); });
    image = make_image(
        [&](VipsImage** out) {
          return vips_flatten(image.get(), out, "background", white.get(), "max_alpha", 255.0, nullptr);
        },
        "cannot composite the image onto white");
    to_8_bits();
  }

  // Bands left over without a known meaning.
  const int bands = target == VIPS_INTERPRETATION_B_W ? 1 : 3;
  // For example, a five-band sRGB image loses its last band as alpha above, and the first three of
  // the remaining four are kept here.
  if (image->Bands > bands)
    image = make_image([&](VipsImage** out) { return vips_extract_band(image.get(), out, 0, "n", bands, nullptr); },
                       "cannot select the image's colour bands");
  return image;
}

VipsRef upright(VipsImage* in, int orientation) {
  VipsRef image = VipsRef::share(in);
  auto rotate = [&](VipsAngle angle) {
    image = make_image([&](VipsImage** out) { return vips_rot(image.get(), out, angle, nullptr); },
                       "cannot turn the image");
  };
  auto flip = [&](VipsDirection direction) {
    image = make_image([&](VipsImage** out) { return vips_flip(image.get(), out, direction, nullptr); },
                       "cannot mirror the image");
  };
  switch (orientation) {
    case 2:
      flip(VIPS_DIRECTION_HORIZONTAL);
      break;
    case 3:
      rotate(VIPS_ANGLE_D180);
      break;
    case 4:
      flip(VIPS_DIRECTION_VERTICAL);
      break;
    case 5:
      // The order matters: the quarter turn clockwise takes the top-left pixel to the top right,
      // and mirroring brings it back to the left, so rows and columns change places.
      rotate(VIPS_ANGLE_D90);
      flip(VIPS_DIRECTION_HORIZONTAL);
      break;
    case 6:
      rotate(VIPS_ANGLE_D90);
      break;
    case 7:
      rotate(VIPS_ANGLE_D90);
      flip(VIPS_DIRECTION_VERTICAL);
      break;
    case 8:
      rotate(VIPS_ANGLE_D270);
      break;
    default:
      break;
  }
  return image;
}

// The grey rows must follow each other without gaps, width bytes each. Ten pixels need (10 + 7) /
// 8 = 2 bytes; a white pixel at x = 9 sets 0x80 >> 1 = 0x40 in the second byte, and the six
// padding bits stay 0.
std::optional<std::vector<unsigned char>> pack_bilevel(const unsigned char* grey, int width, int height) {
  const auto w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
  const std::size_t row_bytes = (w + 7) / 8;
  for (std::size_t i = 0; i < w * h; ++i)
    if (grey[i] != 0 && grey[i] != 255) return std::nullopt;
  std::vector<unsigned char> packed(row_bytes * h, 0);
  for (std::size_t y = 0; y < h; ++y) {
    const unsigned char* row = grey + y * w;
    unsigned char* out = packed.data() + y * row_bytes;
    for (std::size_t x = 0; x < w; ++x)
      if (row[x]) out[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
  }
  return packed;
}

}  // namespace talvorin::image
