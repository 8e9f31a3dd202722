/*
 * Makes test images with libvips, or chunk by chunk with zlib for PNGs, and reads converted PDFs
 * back through qpdf and pdftoppm. A Picture becomes RGB bytes, then a libvips image that is
 * turned, tagged or converted before it is written; the savers start libvips first. On the reading
 * side placed_image finds where the image was drawn, Raster holds the rendered page, and
 * colour_in_image joins the two to sample a point of the picture.
 */
#include "image/image_fixtures.h"

#include <vips/vips.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <stdexcept>

#include "support/test_support.h"

namespace talvorin::test {

namespace {

// The static is set once, even with several threads calling, and a failed start is not tried
// again: later calls throw too.
void start_vips() {
  static const bool started = VIPS_INIT("talvorin-tests") == 0;
  if (!started) throw std::runtime_error("libvips does not start");
}

[[noreturn]] void vips_failed(const std::string& what) {
  // Copied before the clear; without the clear this text would still stand in front of the next
  // failure's.
  std::string text = vips_error_buffer();
  vips_error_clear();
  throw std::runtime_error(what + ": " + text);
}

struct Unref {
  void operator()(VipsImage* image) const { g_object_unref(image); }
};
using Image = std::unique_ptr<VipsImage, Unref>;

Image from_rgb(const std::string& rgb, int width, int height) {
  VipsImage* image = vips_image_new_from_memory_copy(rgb.data(), rgb.size(), width, height, 3, VIPS_FORMAT_UCHAR);
  if (!image) vips_failed("image from memory");
  image->Type = VIPS_INTERPRETATION_sRGB;
  return Image(image);
}

// op is a libvips call that returns 0 and fills out with a new reference, which the result owns.
// libvips keeps its own hold on the input, so the inner image of two nested calls may go.
template <class Operation>
Image transformed(const Image& in, Operation op) {
  VipsImage* out = nullptr;
  if (op(in.get(), &out) != 0) vips_failed("image operation");
  return Image(out);
}

Image picture_image(const Picture& p) {
  std::string rgb;
  rgb.reserve(static_cast<std::size_t>(p.width) * p.height * 3);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      // Four colours are indexed by quadrant: in a 64 x 48 picture the point (40, 30) gives 2 + 1
      // = 3, bottom right. With another number of colours the first is used, and an empty list
      // throws.
      const Rgb c =
          p.colours.size() == 4 ? p.colours[(y >= p.height / 2 ? 2 : 0) + (x >= p.width / 2 ? 1 : 0)] : p.colours.at(0);
      rgb += {static_cast<char>(c.r), static_cast<char>(c.g), static_cast<char>(c.b)};
    }
  Image image = from_rgb(rgb, p.width, p.height);
  if (!p.grey) return image;
  return transformed(image, [](VipsImage* in, VipsImage** out) {
    return vips_colourspace(in, out, VIPS_INTERPRETATION_B_W, nullptr);
  });
}

void save(const Image& image, int orientation, const std::string& path_with_options) {
  // The tag is set on a copy because the image may be shared, and metadata must not change under
  // its other users. Orientation 1 writes no tag.
  Image copy = transformed(image, [](VipsImage* in, VipsImage** out) { return vips_copy(in, out, nullptr); });
  if (orientation != 1) vips_image_set_int(copy.get(), VIPS_META_ORIENTATION, orientation);
  if (vips_image_write_to_file(copy.get(), path_with_options.c_str(), nullptr) != 0) vips_failed(path_with_options);
}

// A chunk is length, type, data and CRC, the numbers with the high byte first. The length counts
// the data alone, while the CRC also covers the type. IHDR's 13 bytes give the length 00 00 00 0D.
void chunk(std::string& png, const std::string& type, const std::string& data) {
  const auto n = static_cast<std::uint32_t>(data.size());
  png += {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8), static_cast<char>(n)};
  const std::string body = type + data;
  png += body;
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
  png +=
      {static_cast<char>(crc >> 24), static_cast<char>(crc >> 16), static_cast<char>(crc >> 8), static_cast<char>(crc)};
}

std::string be32(int v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

}  // namespace

std::string png_bytes(const PngFixture& spec) {
  const int channels = spec.colour_type == 2 ? 3 : spec.colour_type == 4 ? 2 : spec.colour_type == 6 ? 4 : 1;
  // Rounded up to whole bytes: 16 pixels of 1 bit take (16 + 7) / 8 = 2, and 20 RGB pixels of 16
  // bits take 120.
  const std::size_t row_bytes = (static_cast<std::size_t>(spec.width) * channels * spec.bit_depth + 7) / 8;
  if (spec.rows.size() != row_bytes * spec.height) throw std::runtime_error("PNG rows have the wrong size");
  std::string raw;
  // The zero byte before each row is PNG's filter type for unfiltered data.
  for (int y = 0; y < spec.height; ++y) raw += '\0' + spec.rows.substr(y * row_bytes, row_bytes);
  std::string packed(compressBound(raw.size()), '\0');
  uLongf packed_size = packed.size();
  compress(reinterpret_cast<Bytef*>(packed.data()), &packed_size, reinterpret_cast<const Bytef*>(raw.data()),
           raw.size());
  packed.resize(packed_size);

  std::string png = "\x89PNG\r\n\x1A\n";
  chunk(png, "IHDR",
        be32(spec.width) + be32(spec.height) +
            std::string{static_cast<char>(spec.bit_depth), static_cast<char>(spec.colour_type), 0, 0, 0});
  // PNG wants the palette before tRNS and both before IDAT.
  if (!spec.palette.empty()) chunk(png, "PLTE", spec.palette);
  if (!spec.trns.empty()) chunk(png, "tRNS", spec.trns);
  chunk(png, "IDAT", packed);
  chunk(png, "IEND", "");
  return png;
}

void save_picture(const Picture& picture, const std::string& path_with_options) {
  start_vips();
  save(picture_image(picture), picture.orientation, path_with_options);
}

void save_turned_picture(const Picture& upright, int orientation, const std::string& path_with_options) {
  start_vips();
  auto rot = [](VipsAngle angle) {
    return [angle](VipsImage* in, VipsImage** out) { return vips_rot(in, out, angle, nullptr); };
  };
  auto flip = [](VipsDirection direction) {
    return [direction](VipsImage* in, VipsImage** out) { return vips_flip(in, out, direction, nullptr); };
  };
  // Undo what the orientation asks a viewer to do.
  Image image = picture_image(upright);
  // For 6 a viewer turns the picture a quarter clockwise, so the pixels are stored turned by 270
  // degrees, and 64 x 48 becomes 48 x 64. Cases 5 and 7 are mirrored as well, and there the flip
  // must come before the turn: the other order would give 7 for 5 and 5 for 7.
  switch (orientation) {
    case 2:
      image = transformed(image, flip(VIPS_DIRECTION_HORIZONTAL));
      break;
    case 3:
      image = transformed(image, rot(VIPS_ANGLE_D180));
      break;
    case 4:
      image = transformed(image, flip(VIPS_DIRECTION_VERTICAL));
      break;
    case 5:
      image = transformed(transformed(image, flip(VIPS_DIRECTION_HORIZONTAL)), rot(VIPS_ANGLE_D270));
      break;
    case 6:
      image = transformed(image, rot(VIPS_ANGLE_D270));
      break;
    case 7:
      image = transformed(transformed(image, flip(VIPS_DIRECTION_VERTICAL)), rot(VIPS_ANGLE_D270));
      break;
    case 8:
      image = transformed(image, rot(VIPS_ANGLE_D90));
      break;
    default:
      break;
  }
  save(image, orientation, path_with_options);
}

void save_frames(int width, int height, const std::vector<Rgb>& frames, const std::string& path) {
  start_vips();
  std::string rgb;
  for (const Rgb& c : frames)
    for (int i = 0; i < width * height; ++i)
      rgb += {static_cast<char>(c.r), static_cast<char>(c.g), static_cast<char>(c.b)};
  // The frames are stacked in one tall image, and page-height tells the saver where to cut: three
  // of 30 x 20 make 30 x 60. Without it the file would hold one tall picture.
  Image image = from_rgb(rgb, width, height * static_cast<int>(frames.size()));
  vips_image_set_int(image.get(), "page-height", height);
  if (vips_image_write_to_file(image.get(), path.c_str(), nullptr) != 0) vips_failed(path);
}

void save_cmyk_jpeg(const Picture& picture, const std::string& path) {
  start_vips();
  Image cmyk = transformed(picture_image(picture), [](VipsImage* in, VipsImage** out) {
    return vips_icc_export(in, out, "output_profile", "cmyk", nullptr);
  });
  if (vips_image_write_to_file(cmyk.get(), path.c_str(), nullptr) != 0) vips_failed(path);
}

void resave(const std::string& from, const std::string& to_with_options) {
  start_vips();
  VipsImage* image = vips_image_new_from_file(from.c_str(), nullptr);
  if (!image) vips_failed(from);
  Image held(image);
  if (vips_image_write_to_file(image, to_with_options.c_str(), nullptr) != 0) vips_failed(to_with_options);
}

std::vector<Rgb> quadrants_upright_by_vips(const std::string& path) {
  start_vips();
  VipsImage* loaded = vips_image_new_from_file(path.c_str(), nullptr);
  if (!loaded) vips_failed(path);
  Image upright =
      transformed(Image(loaded), [](VipsImage* in, VipsImage** out) { return vips_autorot(in, out, nullptr); });
  std::vector<Rgb> colours;
  // Rows outside, columns inside, which gives the order the header states. For an upright 64 x 48
  // picture the first point is (16, 12).
  for (double fy : {0.25, 0.75})
    for (double fx : {0.25, 0.75}) {
      double* values = nullptr;
      int n = 0;
      if (vips_getpoint(upright.get(), &values, &n, static_cast<int>(fx * upright->Xsize),
                        static_cast<int>(fy * upright->Ysize), nullptr) != 0)
        vips_failed("getpoint");
      colours.push_back({static_cast<int>(values[0]), static_cast<int>(values[1]), static_cast<int>(values[2])});
      g_free(values);
    }
  return colours;
}

std::string repeat_pixel(const std::string& pixel, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += pixel;
  return out;
}

// PDF measures y up from the bottom of the page, the raster down from the top, hence 1 - fy and
// page_height - y. At 36 DPI a point is half a pixel: with e = 72, a = 451.28 and fx = 0.25, x is
// 184.82 points, column 92. The terms b and c are left out, so the image must be drawn upright.
Rgb colour_in_image(const std::string& pdf, double fx, double fy) {
  constexpr int kDpi = 36;
  const PlacedImage placed = placed_image(pdf);
  const Raster raster(pdf, kDpi);
  const double page_height = raster.height() * 72.0 / kDpi;
  const double x = placed.e + fx * placed.a, y = placed.f + (1 - fy) * placed.d;
  return raster.at(static_cast<int>(x * kDpi / 72), static_cast<int>((page_height - y) * kDpi / 72));
}

PlacedImage placed_image(const std::string& pdf) {
  TempDir dir;
  // Streams decoded, for the page's drawing; and as stored, for the image's own filter.
  auto qdf = [&](const std::string& name, std::vector<std::string> options) {
    std::vector<std::string> argv = {"qpdf", "--qdf", "--object-streams=disable"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.insert(argv.end(), {pdf, dir / name});
    const CommandResult r = run(argv);
    // qpdf exits with 3 when it only had warnings; the output is written all the same.
    if (r.status != 0 && r.status != 3) throw std::runtime_error("qpdf --qdf failed: " + r.err);
    return read_file(dir / name);
  };
  const std::string text = qdf("decoded.qdf", {});
  const std::string stored = qdf("stored.qdf", {"--decode-level=none"});

  PlacedImage placed;
  std::smatch m;
  const std::string number = R"((-?[0-9.]+))";
  if (!std::regex_search(
          text, m,
          std::regex(number + " " + number + " " + number + " " + number + " " + number + " " + number + " cm")))
    throw std::runtime_error("no cm in " + pdf);
  double* fields[] = {&placed.a, &placed.b, &placed.c, &placed.d, &placed.e, &placed.f};
  for (int i = 0; i < 6; ++i) *fields[i] = std::stod(m[i + 1]);
  // Takes the first match in the whole file, so the PDF should hold one image. A colour space
  // given as an array does not match and throws.
  auto find = [&](const std::string& pattern) {
    std::smatch found;
    if (!std::regex_search(stored, found, std::regex(pattern))) throw std::runtime_error(pattern + " not in " + pdf);
    return found[1].str();
  };
  placed.width = std::stoi(find(R"(/Width (\d+))"));
  placed.height = std::stoi(find(R"(/Height (\d+))"));
  placed.bits = std::stoi(find(R"(/BitsPerComponent (\d+))"));
  placed.filter = find(R"(/Filter (/\w+))");
  placed.colour_space = find(R"(/ColorSpace (/\w+))");
  return placed;
}

Raster::Raster(const std::string& pdf, int dpi) {
  TempDir dir;
  const CommandResult r = run({"pdftoppm", "-r", std::to_string(dpi), "-singlefile", pdf, dir / "page"});
  if (r.status != 0) throw std::runtime_error("pdftoppm failed: " + r.err);
  const std::string ppm = read_file(dir / "page.ppm");
  // "P6\n<w> <h>\n255\n" then RGB bytes.
  std::size_t pos = 0;
  auto next_token = [&] {
    while (pos < ppm.size() && std::isspace(static_cast<unsigned char>(ppm[pos]))) ++pos;
    const std::size_t start = pos;
    while (pos < ppm.size() && !std::isspace(static_cast<unsigned char>(ppm[pos]))) ++pos;
    return ppm.substr(start, pos - start);
  };
  if (next_token() != "P6") throw std::runtime_error("pdftoppm did not write P6");
  width_ = std::stoi(next_token());
  height_ = std::stoi(next_token());
  next_token();
  // Just one byte separates the header from the pixels. Skipping blanks here, as next_token does,
  // could eat pixels whose values look like blanks.
  pixels_ = ppm.substr(pos + 1);
}

Rgb Raster::at(int x, int y) const {
  // The string's at() throws past the end, but an x beyond the width lands in the next row. The
  // casts keep 255 from turning into -1 where char is signed.
  const std::size_t i = (static_cast<std::size_t>(y) * width_ + x) * 3;
  return {static_cast<unsigned char>(pixels_.at(i)), static_cast<unsigned char>(pixels_.at(i + 1)),
          static_cast<unsigned char>(pixels_.at(i + 2))};
}

Rgb Raster::at_fraction(double fx, double fy) const {
  return at(static_cast<int>(fx * (width_ - 1)), static_cast<int>(fy * (height_ - 1)));
}

std::vector<int> Raster::drawn_box() const {
  // Starts inside out, so the first drawn pixel sets all four sides; a white page returns {width,
  // height, -1, -1}. The tolerance of 10 counts pale tints as drawn that the default of 40 would
  // pass as white.
  std::vector<int> box{width_, height_, -1, -1};
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x)
      if (!near(at(x, y), kWhite, 10)) {
        box[0] = std::min(box[0], x);
        box[1] = std::min(box[1], y);
        box[2] = std::max(box[2], x);
        box[3] = std::max(box[3], y);
      }
  return box;
}

bool near(Rgb a, Rgb b, int tolerance) {
  // The limit is included: with 40, a channel of 215 matches 255 and 214 does not.
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::string describe(Rgb c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

}  // namespace talvorin::test
