// Positioned glyphs on their way from the typesetting thread to the PDF writer, and
// the bounded queue between the two.
#pragma once

#include <memory>

#include "backends/pdf-layout/hand_over.h"
#include "backends/pdf-layout/shaped_text.h"

namespace talvorin::backends::layout {

// Glyphs in page coordinates, in drawing order; a run without a font starts the
// next page. Its fonts are the shaper's, which outlives every chunk: a chunk may go
// on any thread without touching Cairo.
struct PageChunk : GlyphStore {};

using ChunkQueue = HandOver<std::unique_ptr<PageChunk>>;

}  // namespace talvorin::backends::layout
