// pdf-layout: PDF drawing and flowing page layout.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/geometry.h"
#include "common/image_data.h"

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

class PdfLayout {
 public:
  static constexpr std::string_view name = "pdf-layout";
  virtual ~PdfLayout() = default;

  // Without margins, the document gets one inch on every side.
  virtual std::unique_ptr<FlowDocument> create_document(const std::string& output_path,
                                                        PageSize page,
                                                        std::optional<Margins> margins) = 0;

  // A one-page PDF of the given size with the image drawn into placement and
  // nothing else on the page.
  virtual void write_image_page(const std::string& output_path, PageSize page, Rect placement,
                                const ImageData& image) = 0;
};

}  // namespace talvorin::backends
