// The built-in image codec, on libvips (always present): opens JPEG, PNG, BMP, TIFF
// and GIF files, and HEIC files once the heif-codec back-end has joined it; prepares
// their pixels for a PDF page; writes JPEG files and one-page PDFs.
#pragma once

#include <memory>
#include <string>

#include "backends/api/pdf_layout.h"

namespace talvorin {

namespace backends {
class HeifCodec;
}

// Joins the heif-codec module's decoder to the codec, so HEIC files open like the
// other kinds.
void join_heif_codec(const backends::HeifCodec* heif_codec);

namespace image {

class Image {
 public:
  // Opens an image file (the first frame of a multi-frame one). With auto_rotate its
  // EXIF orientation is applied wherever the image is drawn or saved; without, the
  // pixels are used as stored. Throws std::runtime_error with the reason.
  static Image open(const std::string& path, bool auto_rotate);

  ~Image();
  Image(Image&&) noexcept;
  Image& operator=(Image&&) noexcept;

  // Size in pixels once upright.
  int width() const;
  int height() const;

  // What a PDF page draws: a JPEG file's own bytes when its pixels need no change,
  // otherwise the prepared pixels (8-bit RGB or grey, or one-bit grey, with any
  // transparency composited onto white), decoded on the first call. The data stays
  // valid while the image lives.
  ImageData page_data();

  // The prepared pixels, upright, as a JPEG file that carries no metadata.
  void save_jpeg(const std::string& path, int quality);

  // A one-page PDF at dpi dots per inch: the page measures width × 72 / dpi by
  // height × 72 / dpi points, and the image, stored as a JPEG of the given quality,
  // fills it.
  void write_pdf(const std::string& path, double dpi, int quality);

 private:
  struct State;
  explicit Image(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace image

}  // namespace talvorin
