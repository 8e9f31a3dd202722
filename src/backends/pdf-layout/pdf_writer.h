// A PDF file drawn with Cairo, page after page.
#pragma once

#include <cairo.h>

#include <cstdio>
#include <string>

#include "backends/api/geometry.h"
#include "backends/pdf-layout/shaped_text.h"

namespace talvorin::backends::layout {

class PdfWriter {
 public:
  // Opens the file; throws with the system's reason when it cannot be written.
  PdfWriter(const std::string& path, PageSize page);
  ~PdfWriter();
  PdfWriter(const PdfWriter&) = delete;
  PdfWriter& operator=(const PdfWriter&) = delete;

  // Draws the glyphs of store's runs, starting a new page at each run without a
  // font; on_new_page runs as each new page begins.
  template <typename OnNewPage>
  void draw(const GlyphStore& store, OnNewPage&& on_new_page) {
    std::uint32_t glyph = 0, cluster = 0, text = 0;
    for (const GlyphRun& run : store.runs) {
      if (!run.font) {
        next_page();
        on_new_page();
      } else if (run.glyph_end > glyph) {
        show(run, store.glyphs.data() + glyph, run.glyph_end - glyph, store.clusters.data() + cluster,
             run.cluster_end - cluster, store.text.data() + text, run.text_end - text);
      }
      glyph = run.glyph_end;
      cluster = run.cluster_end;
      text = run.text_end;
    }
  }

  // Ends the last page and completes the file; throws when anything failed.
  void finish();

 private:
  void show(const GlyphRun& run, const cairo_glyph_t* glyphs, int glyph_count, const cairo_text_cluster_t* clusters,
            int cluster_count, const char* text, int text_length);
  void next_page();
  static cairo_status_t write(void* closure, const unsigned char* data, unsigned int length);

  std::string path_;
  std::FILE* file_ = nullptr;
  int write_error_ = 0;  // errno of the first failed write
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
};

}  // namespace talvorin::backends::layout
