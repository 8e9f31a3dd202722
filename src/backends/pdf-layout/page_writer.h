// The last stage of the layout: positioned glyphs into a PDF file, page after page.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "backends/pdf-layout/shaped_text.h"

namespace talvorin::backends::layout {

class PageWriter {
 public:
  virtual ~PageWriter() = default;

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
        show(run, {store.glyphs.data() + glyph, run.glyph_end - glyph},
             {store.clusters.data() + cluster, run.cluster_end - cluster},
             std::string_view(store.text).substr(text, run.text_end - text));
      }
      glyph = run.glyph_end;
      cluster = run.cluster_end;
      text = run.text_end;
    }
  }

  // Ends the last page and completes the file; throws when anything failed.
  virtual void finish() = 0;

  // Whether it draws with Cairo's fonts, which serve one thread at a time.
  virtual bool draws_with_cairo() const = 0;

 protected:
  // One run's glyphs in page coordinates (from the top left), and the clusters that
  // map them to the text they show.
  virtual void show(const GlyphRun& run, std::span<const cairo_glyph_t> glyphs,
                    std::span<const cairo_text_cluster_t> clusters, std::string_view text) = 0;
  virtual void next_page() = 0;
};

}  // namespace talvorin::backends::layout
