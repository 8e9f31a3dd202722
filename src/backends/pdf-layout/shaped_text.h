// Glyphs ready to draw: what shaping gives the typesetter and the typesetter gives
// the PDF writer. Runs, lines and page ops are stored end to end: each one ends where
// the next begins, so only the ends are kept.
#pragma once

#include <cairo.h>
#include <hb.h>

#include <cstdint>
#include <string>
#include <vector>

namespace talvorin::backends::layout {

// Glyphs of one font and direction, with the text they show and the clusters that
// map one to the other (cairo_show_text_glyphs), so the text can be extracted.
struct GlyphRun {
  cairo_scaled_font_t* font;  // null for a page break (in a chunk)
  bool backward;              // right-to-left: clusters run from the end
  std::uint32_t glyph_end;
  std::uint32_t cluster_end;
  std::uint32_t text_end;
};

struct GlyphStore {
  std::vector<cairo_glyph_t> glyphs;
  std::vector<cairo_text_cluster_t> clusters;
  std::string text;
  std::vector<GlyphRun> runs;

  // Ends a run at what the store holds now.
  void end_run(cairo_scaled_font_t* font, bool backward) {
    runs.push_back({font, backward, static_cast<std::uint32_t>(glyphs.size()),
                    static_cast<std::uint32_t>(clusters.size()), static_cast<std::uint32_t>(text.size())});
  }

  void clear() {
    glyphs.clear();
    clusters.clear();
    text.clear();
    runs.clear();
  }
};

struct ShapedLine {
  double x;       // from the left margin
  double ascent;  // from the line's top to its baseline
  double height;
  std::uint32_t run_end;
  std::uint32_t text_begin;  // where the line starts in the paragraph's text
};

// A font that text is shaped in on the fast path, as a PDF writer of its own would
// embed it: runs name it by its scaled font.
struct StyleFont {
  cairo_scaled_font_t* scaled;
  hb_face_t* face;  // the font file's face; glyph ids are its own
  double size;      // points
  bool synthetic;   // drawn bolder or slanted than its outlines
};

// One paragraph broken into lines. Glyph x is counted from the line's start and y
// from its baseline; the fonts belong to the shaper and live as long as it does.
struct ShapedParagraph : GlyphStore {
  std::vector<ShapedLine> lines;

  void clear() {
    GlyphStore::clear();
    lines.clear();
  }
};

}  // namespace talvorin::backends::layout
