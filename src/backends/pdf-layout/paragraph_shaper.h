// Breaks paragraphs into lines of shaped glyphs.
//
// Most paragraphs are words in scripts that the style's own font covers (Latin,
// Greek, Cyrillic). These take the fast path: each distinct word is shaped once with
// HarfBuzz and kept, lines break at blanks and after hyphens inside words, and a
// word wider than the line breaks between its characters. Everything else (other
// scripts, font fallback, right-to-left text) goes through a Pango layout, which
// breaks lines by the Unicode rules and, where a word is wider than the line,
// between characters.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "backends/pdf-layout/shaped_text.h"

namespace talvorin::backends::layout {

// One shaper per thread: it holds its own Pango font map, context and layouts. It
// may be made and destroyed on another thread than the one that shapes; it takes
// the lock on Cairo's fonts (font_lock.h) where it needs it.
class ParagraphShaper {
 public:
  explicit ParagraphShaper(double line_width);
  ~ParagraphShaper();
  ParagraphShaper(const ParagraphShaper&) = delete;
  ParagraphShaper& operator=(const ParagraphShaper&) = delete;

  // Sets text (plain, single-spaced) in the style of that index into out.
  void shape(int style, std::string_view text, ShapedParagraph& out);

  // Whether shape() sets text on the fast path, in the style's own font alone.
  bool takes_fast_path(int style, std::string_view text);
  // The fonts of the styles loaded so far that take the fast path; they live as
  // long as the shaper.
  std::vector<StyleFont> fast_path_fonts() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace talvorin::backends::layout
