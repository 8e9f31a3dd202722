// A PDF file written by the layout itself, for documents set entirely on the fast
// path in fonts that go in as they are: left-to-right runs, each glyph showing its
// own text. Much quicker than Cairo, which records every page and then replays it.
//
// - Text is real text: Type0 fonts over the TrueType files cut down to the glyphs
//   used (glyph ids kept), /W widths, a ToUnicode map, and /ActualText where the map
//   cannot say what glyphs show (several to one character, one glyph for other text).
// - Each page's content is one Flate stream: a text line is a move from the line
//   before and one TJ whose numbers put every glyph where the typesetter placed it.
//   Pages are compressed and written on a thread of their own while the next ones
//   are drawn.
// - A classic cross-reference table, and a catalog of nothing but the pages, so that
//   document information can be added by an appended update.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "backends/pdf-layout/hand_over.h"
#include "backends/pdf-layout/page_writer.h"
#include "common/geometry.h"
#include "pdfwrite/deflater.h"
#include "pdfwrite/pdf_file.h"

namespace talvorin::backends::layout {

class EmbeddedFont;

class DirectPageWriter final : public PageWriter {
 public:
  // Whether it can write text set in these fonts.
  static bool can_write(std::span<const StyleFont> fonts);

  // fonts: every font the runs may name. Opens the file; throws with the system's
  // reason when it cannot be written.
  DirectPageWriter(const std::string& path, PageSize page, std::span<const StyleFont> fonts);
  ~DirectPageWriter() override;

  void finish() override;
  bool draws_with_cairo() const override { return false; }

 private:
  struct FontUse {
    cairo_scaled_font_t* scaled;
    int font;  // index into fonts_
    double size;
    double units_per_point;  // thousandths of the size in a point
    double points_per_unit;
  };

  void show(const GlyphRun& run, std::span<const cairo_glyph_t> glyphs, std::span<const cairo_text_cluster_t> clusters,
            std::string_view text) override;
  void next_page() override;

  const FontUse& use_of(cairo_scaled_font_t* scaled) const;
  void place(const cairo_glyph_t& glyph, const EmbeddedFont& font, const FontUse& use);
  void put_string_byte(char byte);
  void start_line(double x, double y);
  void move_pen(double gap, const FontUse& use);
  void close_string();
  void close_array();
  void write_pages();
  void write_page(std::string_view content);

  pdfwrite::PdfFile pdf_;  // written by page_writing_ until finish()
  PageSize page_;
  pdfwrite::Deflater deflater_;
  std::vector<std::unique_ptr<EmbeddedFont>> fonts_;  // one for each font file
  std::vector<FontUse> uses_;
  int catalog_, pages_, resources_, info_;
  std::vector<int> page_objects_;
  HandOver<std::string> drawn_pages_;
  std::exception_ptr writing_failure_;
  std::thread page_writing_;

  // The page being drawn, and where its text stands.
  std::string content_;
  bool in_text_ = false;       // between BT and ET
  const FontUse* font_ = nullptr;
  bool on_line_ = false;       // the line's start is set for glyphs on baseline_
  double baseline_ = 0;
  std::int64_t line_x_ = 0, line_y_ = 0;  // the line's start, ten-thousandths of a point
  double pen_ = 0;             // where the next glyph goes unless moved, points
  bool in_array_ = false;      // inside a TJ's [ ]
  bool in_string_ = false;     // inside its ( )
};

}  // namespace talvorin::backends::layout
