// pdf-layout: PDF drawing and flowing page layout.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "backends/api/geometry.h"

namespace talvorin::backends {

// Runs as each page begins, page numbers counting from 1.
using PageHook = std::function<void(int page_number)>;

// A document of paragraphs, headings and spaces, poured onto as many pages as needed.
class FlowDocument {
 public:
  virtual ~FlowDocument() = default;

  // Paragraph text is markup: "&amp;", "&lt;" and "&gt;" stand for the three
  // characters. Runs of white space collapse to one blank, leading and trailing
  // white space is dropped, and text wraps at the right margin.
  virtual void add_paragraph(std::string_view markup) = 0;
  // level 1 (largest) to 6.
  virtual void add_heading(int level, std::string_view markup) = 0;
  virtual void add_space(double points) = 0;

  // Lays the elements out and writes the PDF file.
  virtual void build(const PageHook& page_hook) = 0;
};

// Pixels to place on a page: a JPEG file's own bytes (embedded as they are), or
// uncompressed rows top to bottom.
struct ImageData {
  enum class Kind { Jpeg, Pixels };
  Kind kind = Kind::Pixels;
  int width = 0;   // of the stored pixels, before orientation
  int height = 0;
  int channels = 3;  // 1 (grey) or 3 (RGB)
  int bits = 8;      // 8, or 1 for one-bit grey
  std::string_view data;
  // EXIF orientation (1 to 8) that the page's drawing transform applies; the
  // placement rectangle is in the oriented image's proportions.
  int orientation = 1;
};

class PdfLayout {
 public:
  static constexpr std::string_view name = "pdf-layout";
  virtual ~PdfLayout() = default;

  // The margins a document gets when none are given: one inch on every side.
  virtual Margins default_margins() const = 0;

  virtual std::unique_ptr<FlowDocument> create_document(const std::string& output_path,
                                                        PageSize page,
                                                        std::optional<Margins> margins) = 0;

  // A one-page PDF of the given size with the image drawn into placement and
  // nothing else on the page.
  virtual void write_image_page(const std::string& output_path, PageSize page, Rect placement,
                                const ImageData& image) = 0;
};

}  // namespace talvorin::backends
