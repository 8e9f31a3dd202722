// Photos and other raster images become one-page PDFs.
//  - JPEG, PNG, BMP, TIFF and GIF (its first frame); HEIC through the heif-codec
//    back-end, by way of a temporary JPEG.
//  - EXIF orientation applied when auto_rotate is on.
//  - Transparency of every kind shown on white.
//  - With pdf-layout: scaled to fit inside the margins and centred, stored without
//    loss (a sound JPEG as its own bytes, other pixels with Flate).
//  - Without it: a page of the image's own size at the quality resolution, the
//    image stored as a JPEG of img_quality.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <stdexcept>

#include "backends/api/pdf_layout.h"
#include "common/file_error.h"
#include "common/strings.h"
#include "converter/conversion_error.h"
#include "converter/image_codec.h"
#include "converter/messages.h"
#include "converter/pdf_converter.h"

namespace talvorin {

namespace fs = std::filesystem;

namespace {

// The image scaled (up or down) until it touches the area inside the margins in one
// direction, and centred on the page; one pixel counts as one point before scaling.
Rect fit_on_page(PageSize page, double margin, int image_width, int image_height) {
  const double scale = std::min((page.width - 2 * margin) / image_width, (page.height - 2 * margin) / image_height);
  const double width = image_width * scale, height = image_height * scale;
  return {(page.width - width) / 2, (page.height - height) / 2, width, height};
}

// A uniquely named, empty ".jpg" file in the temporary folder, deleted with this object.
class TemporaryJpeg {
 public:
  TemporaryJpeg() {
    std::string pattern = (fs::temp_directory_path() / "talvorin-photo-XXXXXX.jpg").string();
    const int fd = ::mkstemps(pattern.data(), 4);
    if (fd < 0) throw file_error(errno, pattern);
    ::close(fd);
    path_ = pattern;
  }
  ~TemporaryJpeg() {
    std::error_code ignored;
    fs::remove(path_, ignored);
  }
  TemporaryJpeg(const TemporaryJpeg&) = delete;
  TemporaryJpeg& operator=(const TemporaryJpeg&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::string heic_needs_backend_message() {
  return "HEIC conversion requires " + messages::package_name("heif-codec") +
         ". Install with: " + messages::install_hint({"heif-codec"});
}

}  // namespace

void PDFConverter::_convert_image_to_pdf(const std::string& input_path, const std::string& output_path) {
  try {
    image::Image image = image::Image::open(input_path, settings.get_bool("auto_rotate"));
    if (auto* layout = backends().get<backends::PdfLayout>()) {
      const PageSize page = _get_page_size();
      layout->write_image_page(output_path, page, fit_on_page(page, _get_margins(), image.width(), image.height()),
                               image.page_data());
    } else {
      const int quality = static_cast<int>(std::clamp(settings.get_int("img_quality"), 1LL, 100LL));
      image.write_pdf(output_path, _get_quality_dpi(), quality);
    }
  } catch (const std::exception& e) {
    throw ConversionError("Error converting image: " + std::string(e.what()));
  }
}

void PDFConverter::_convert_heic_to_pdf(const std::string& input_path, const std::string& output_path) {
  if (!backends().available("heif-codec")) throw ConversionError(heic_needs_backend_message());
  try {
    image::Image image = image::Image::open(input_path, settings.get_bool("auto_rotate"));
    const TemporaryJpeg jpeg;
    // Saved upright and without metadata, so the image converter turns nothing again.
    image.save_jpeg(jpeg.path(), 95);
    _convert_image_to_pdf(jpeg.path(), output_path);
  } catch (const std::exception& e) {
    const std::string text = e.what();
    const std::string lower = to_lower(text);
    if (contains(lower, "heif") || contains(lower, "heic") || contains(lower, "cannot identify"))
      throw ConversionError(heic_needs_backend_message());
    throw ConversionError("Error converting HEIC image: " + text);
  }
}

}  // namespace talvorin
