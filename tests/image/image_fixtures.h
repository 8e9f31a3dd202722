// Images the image tests convert, made on the spot, and what the tests read back
// from the PDFs: the drawn image's placement and the rendered page's pixels.
#pragma once

#include <string>
#include <vector>

namespace talvorin::test {

struct Rgb {
  int r = 0, g = 0, b = 0;
};
inline constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kYellow{255, 255, 0}, kWhite{255, 255, 255},
    kBlack{0, 0, 0};

// A PNG written chunk by chunk, for colour types and transparency exactly as given.
struct PngFixture {
  int width = 0;
  int height = 0;
  int colour_type = 2;  // 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA
  int bit_depth = 8;
  std::string palette;  // PLTE: RGB triples
  std::string trns;     // tRNS as stored
  std::string rows;     // the raw rows, packed as the bit depth says, without filter bytes
};
std::string png_bytes(const PngFixture& spec);

// An 8-bit RGB image with libvips: one colour, or four (top left, top right, bottom
// left, bottom right). Saved by the path's suffix and libvips' options in brackets,
// e.g. "a.jpg[Q=90]". orientation is written as the EXIF/TIFF Orientation tag.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<Rgb> colours;  // 1 or 4
  int orientation = 1;
  bool grey = false;  // saved as one grey band
};
void save_picture(const Picture& picture, const std::string& path_with_options);
// The picture as stored by a camera that was turned: what its orientation tag
// puts back upright (see save_picture).
void save_turned_picture(const Picture& upright, int orientation, const std::string& path_with_options);
// Frames (pages) of one colour each: an animated GIF or a multi-page TIFF.
void save_frames(int width, int height, const std::vector<Rgb>& frames, const std::string& path);
// Any image file re-saved by libvips in the kind its new path's suffix names.
void resave(const std::string& from, const std::string& to_with_options);
// The colours at the centres of the four quadrants once libvips has turned the
// file upright by its orientation tag: top left, top right, bottom left, bottom right.
std::vector<Rgb> quadrants_upright_by_vips(const std::string& path);
// The picture converted to CMYK and saved as a JPEG.
void save_cmyk_jpeg(const Picture& picture, const std::string& path);

// Pixels of a PNG of the given colour type, row after row.
std::string repeat_pixel(const std::string& pixel, int count);

// The image a one-image page draws, read back from the PDF.
struct PlacedImage {
  double a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;  // the cm transform
  int width = 0, height = 0;                        // stored pixels
  int bits = 0;
  std::string filter;  // "/DCTDecode", "/FlateDecode"
  std::string colour_space;
};
PlacedImage placed_image(const std::string& pdf);

// A page rendered by Poppler.
class Raster {
 public:
  Raster(const std::string& pdf, int dpi);
  int width() const { return width_; }
  int height() const { return height_; }
  Rgb at(int x, int y) const;
  // The colour at a point given as fractions of the page, from its top left.
  Rgb at_fraction(double fx, double fy) const;
  // The box of pixels that are not white: {left, top, right, bottom}, inclusive.
  std::vector<int> drawn_box() const;

 private:
  int width_ = 0, height_ = 0;
  std::string pixels_;
};

// The colour of a rendered upright image at fractions of its drawn rectangle, from
// its top left.
Rgb colour_in_image(const std::string& pdf, double fx, double fy);

// Whether two colours are within tolerance in every channel.
bool near(Rgb a, Rgb b, int tolerance = 40);
std::string describe(Rgb c);

}  // namespace talvorin::test
