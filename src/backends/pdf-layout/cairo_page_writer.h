// A PDF file drawn with Cairo: takes any text, whatever its fonts and direction.
#pragma once

#include <cairo.h>

#include <cstdio>
#include <string>
#include <unordered_map>

#include "backends/pdf-layout/page_writer.h"
#include "common/geometry.h"

namespace talvorin::backends::layout {

class CairoPageWriter final : public PageWriter {
 public:
  // Opens the file; throws with the system's reason when it cannot be written.
  CairoPageWriter(const std::string& path, PageSize page);
  ~CairoPageWriter() override;
  CairoPageWriter(const CairoPageWriter&) = delete;
  CairoPageWriter& operator=(const CairoPageWriter&) = delete;

  void finish() override;
  bool draws_with_cairo() const override { return true; }

 private:
  void show(const GlyphRun& run, std::span<const cairo_glyph_t> glyphs, std::span<const cairo_text_cluster_t> clusters,
            std::string_view text) override;
  void next_page() override;
  void show_colour_glyphs(std::span<const cairo_glyph_t> glyphs);
  bool has_colour_glyphs(cairo_scaled_font_t* font);
  static cairo_status_t write(void* closure, const unsigned char* data, unsigned int length);

  std::string path_;
  std::FILE* file_ = nullptr;
  int write_error_ = 0;  // errno of the first failed write
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  std::unordered_map<cairo_scaled_font_t*, bool> colour_fonts_;
};

}  // namespace talvorin::backends::layout
