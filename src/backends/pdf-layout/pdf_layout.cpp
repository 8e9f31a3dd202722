// pdf-layout: flowing documents set with Pango and HarfBuzz and written as PDF by the
// layout itself or by Cairo, and pages that hold one image.
#include "backends/api/pdf_layout.h"

#include "backends/api/backend.h"
#include "backends/pdf-layout/flow_document.h"
#include "pdfwrite/image_pdf.h"

namespace talvorin::backends {

namespace {

class FlowLayout final : public PdfLayout {
 public:
  std::unique_ptr<FlowDocument> create_document(const std::string& output_path, PageSize page,
                                                std::optional<Margins> margins) override {
    return layout::make_flow_document(output_path, page, margins.value_or(layout::kDefaultMargins));
  }

  // Written directly rather than through Cairo: a JPEG goes in as its own bytes, and
  // no image surface (with its snapshot copy of the pixels) is ever made.
  void write_image_page(const std::string& output_path, PageSize page, Rect placement,
                        const ImageData& image) override {
    pdfwrite::write_image_pdf(output_path, page, placement, image);
  }
};

}  // namespace

}  // namespace talvorin::backends

TALVORIN_BACKEND(talvorin::backends::PdfLayout, new talvorin::backends::FlowLayout())
