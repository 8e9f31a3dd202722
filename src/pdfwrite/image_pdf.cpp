/*
 * Checks the image, then writes a fixed set of seven objects through PdfFile: catalog, pages,
 * page, image, image length, page contents and info. Their numbers are reserved first, so an
 * object can refer to one that comes later in the file. The image goes in as JPEG bytes or through
 * write_flate_rows, and the contents stream draws it with the matrix from image_transform.
 */
#include "pdfwrite/image_pdf.h"

#include <stdexcept>

#include "pdfwrite/flate_rows.h"
#include "pdfwrite/pdf_file.h"

namespace talvorin::pdfwrite {

namespace {

// One-bit rows are padded to whole bytes: a width of 10 gives (10 + 7) / 8 = 2 bytes, while 10 RGB
// pixels of 8 bits take 30.
std::size_t row_bytes(const ImageData& image) {
  const auto w = static_cast<std::size_t>(image.width);
  return image.bits == 1 ? (w + 7) / 8 : w * static_cast<std::size_t>(image.channels);
}

// Runs before the output file is opened, so a refused image leaves an existing file at that path
// untouched.
void check(const ImageData& image) {
  if (image.width <= 0 || image.height <= 0) throw std::runtime_error("image has no pixels");
  if (image.channels != 1 && image.channels != 3) throw std::runtime_error("image must be grey or RGB");
  if (image.bits != 8 && !(image.bits == 1 && image.channels == 1))
    throw std::runtime_error("image must have 8 bits per channel or be one-bit grey");
  // Only a lower bound: surplus bytes are accepted and not written, since the row count comes from
  // the height.
  if (image.kind == ImageData::Kind::Pixels &&
      image.data.size() < row_bytes(image) * static_cast<std::size_t>(image.height))
    throw std::runtime_error("image data is shorter than its size");
  if (image.kind == ImageData::Kind::Jpeg && image.data.empty()) throw std::runtime_error("JPEG data is empty");
}

// Length is inserted as text, so it can be a number or a reference. The result ends with the
// stream keyword and its newline; the data must follow directly.
std::string image_dictionary(const ImageData& image, const std::string& length) {
  std::string dict = "<< /Type /XObject /Subtype /Image /Width " + std::to_string(image.width) + " /Height " +
                     std::to_string(image.height) + " /ColorSpace " +
                     (image.channels == 1 ? "/DeviceGray" : "/DeviceRGB") + " /BitsPerComponent " +
                     std::to_string(image.bits);
  if (image.kind == ImageData::Kind::Jpeg) {
    dict += " /Filter /DCTDecode";
  } else {
    // A reader works out the row length from these values to find each row's filter byte, so they
    // must agree with row_bytes.
    dict += " /Filter /FlateDecode /DecodeParms << /Predictor 15 /Colors " + std::to_string(image.channels) +
            " /BitsPerComponent " + std::to_string(image.bits) + " /Columns " + std::to_string(image.width) + " >>";
  }
  return dict + " /Length " + length + " >>\nstream\n";
}

}  // namespace

// A point (u, v) of the unit square lands at (a*u + c*v + e, b*u + d*v + f). For orientation 6 and
// a placement at (10, 20) sized 100 by 200 the matrix is 0 -200 100 0 10 220: the stored top left
// (0, 1) goes to (110, 220), the upper right corner, and (1, 1) to (110, 20), so the first row
// runs down the right side.
std::array<double, 6> image_transform(Rect p, int orientation) {
  const double w = p.width, h = p.height, x = p.x, y = p.y;
  // The image's unit square has its first stored row at the top; each orientation
  // says where that row and the first column belong on the upright picture.
  switch (orientation) {
    case 2:
      return {-w, 0, 0, h, x + w, y};  // mirrored left to right
    case 3:
      return {-w, 0, 0, -h, x + w, y + h};  // turned 180 degrees
    case 4:
      return {w, 0, 0, -h, x, y + h};  // mirrored top to bottom
    case 5:
      return {0, -h, -w, 0, x + w, y + h};  // mirrored along the main diagonal
    case 6:
      return {0, -h, w, 0, x, y + h};  // needs a quarter turn clockwise
    case 7:
      return {0, h, w, 0, x, y};  // mirrored along the other diagonal
    case 8:
      return {0, h, -w, 0, x + w, y};  // needs a quarter turn anticlockwise
    // Orientation 1, and also any value outside 1 to 8, is drawn as stored.
    default:
      return {w, 0, 0, h, x, y};
  }
}

void write_image_pdf(const std::string& path, PageSize page, Rect placement, const ImageData& image) {
  check(image);
  PdfFile pdf(path);
  const int catalog = pdf.reserve(), pages = pdf.reserve(), page_obj = pdf.reserve(), xobject = pdf.reserve(),
            length = pdf.reserve(), contents = pdf.reserve(), info = pdf.reserve();

  pdf.begin_object(catalog);
  pdf.write("<< /Type /Catalog /Pages " + ref(pages) + " >>");
  pdf.end_object();

  pdf.begin_object(pages);
  pdf.write("<< /Type /Pages /Kids [" + ref(page_obj) + "] /Count 1 >>");
  pdf.end_object();

  pdf.begin_object(page_obj);
  pdf.write("<< /Type /Page /Parent " + ref(pages) + " /MediaBox [0 0 " + pdf_number(page.width) + " " +
            pdf_number(page.height) + "] /Resources << /XObject << /Im0 " + ref(xobject) + " >> >> /Contents " +
            ref(contents) + " >>");
  pdf.end_object();

  // The stream's length is its own object, written once the stream is: the pixels
  // are compressed straight into the file.
  pdf.begin_object(xobject);
  pdf.write(image_dictionary(image, ref(length)));
  std::size_t stream_length = image.data.size();
  if (image.kind == ImageData::Kind::Jpeg) {
    pdf.write(image.data);
  } else {
    // The compressed size is known only once the rows are written, and replaces the raw size set
    // above. One-bit pixels share bytes, so their filter step is one byte.
    stream_length = write_flate_rows(pdf, reinterpret_cast<const unsigned char*>(image.data.data()),
                                     static_cast<std::size_t>(image.height), row_bytes(image),
                                     image.bits == 1 ? 1 : image.channels);
  }
  // This newline is not part of the data and is not counted in the length.
  pdf.write("\nendstream");
  pdf.end_object();

  pdf.begin_object(length);
  pdf.write(std::to_string(stream_length));
  pdf.end_object();

  // q and Q keep the matrix change local to this drawing.
  std::string drawing = "q\n";
  for (double v : image_transform(placement, image.orientation)) drawing += pdf_number(v) + " ";
  drawing += "cm\n/Im0 Do\nQ\n";
  pdf.begin_object(contents);
  pdf.write("<< /Length " + std::to_string(drawing.size()) + " >>\nstream\n" + drawing + "endstream");
  pdf.end_object();

  pdf.begin_object(info);
  pdf.write("<< /CreationDate (" + creation_date() + ") >>");
  pdf.end_object();

  pdf.finish(catalog, info);
}

}  // namespace talvorin::pdfwrite
