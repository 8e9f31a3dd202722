// Places shaped lines on pages, top to bottom and page after page.
#pragma once

#include <functional>
#include <memory>

#include "backends/pdf-layout/page_chunk.h"
#include "common/geometry.h"

namespace talvorin::backends::layout {

class Typesetter {
 public:
  // Receives the positioned glyphs a chunk at a time.
  using Sink = std::function<void(std::unique_ptr<PageChunk>)>;

  Typesetter(PageSize page, Margins margins, Sink sink);

  // Places the first line_count lines of a paragraph, or of a further piece of it
  // (continued). A paragraph that does not fit goes on on the next page, line by
  // line; a line taller than the page still gets a page of its own.
  void paragraph(int style, const ShapedParagraph& shaped, std::size_t line_count, bool continued);
  // Vertical space; none at the top of a page.
  void space(double points);
  // Hands on the last chunk; the typesetter is done.
  void finish();

 private:
  void new_page();
  void place(const ShapedParagraph& shaped, const ShapedLine& line, std::uint32_t first_run, double baseline);
  void add_run(const GlyphRun& run);

  Margins margins_;
  double bottom_;          // lowest y a line may reach
  double y_;               // top of the next line
  bool page_has_lines_ = false;
  Sink sink_;
  std::unique_ptr<PageChunk> chunk_;
};

}  // namespace talvorin::backends::layout
