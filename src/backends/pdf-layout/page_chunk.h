// Positioned glyphs on their way from the typesetting thread to the PDF writer, and
// the bounded queue between the two.
#pragma once

#include <memory>

#include "backends/pdf-layout/hand_over.h"
#include "backends/pdf-layout/shaped_text.h"

namespace talvorin::backends::layout {

// Glyphs in page coordinates, in drawing order; a run without a font starts the
// next page. The chunk holds a reference to every font it names.
struct PageChunk : GlyphStore {
  PageChunk() = default;
  PageChunk(const PageChunk&) = delete;
  PageChunk& operator=(const PageChunk&) = delete;
  ~PageChunk() {
    for (const GlyphRun& run : runs)
      if (run.font) cairo_scaled_font_destroy(run.font);
  }
};

using ChunkQueue = HandOver<std::unique_ptr<PageChunk>>;

}  // namespace talvorin::backends::layout
