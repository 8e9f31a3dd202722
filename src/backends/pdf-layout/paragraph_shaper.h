// Breaks paragraphs into lines of shaped glyphs.
//
// Most paragraphs are runs of words in one script that the style's own font covers
// (Latin, Greek, Cyrillic text). These take the fast road: each distinct word is
// shaped once with HarfBuzz and kept, and lines break at blanks and after hyphens
// inside words. Everything else (other scripts, font fallback, right-to-left text,
// a word wider than the line) goes through a Pango layout, which breaks lines by
// the Unicode rules and, where a word is wider than the line, between characters.
#pragma once

#include <memory>
#include <string_view>

#include "backends/pdf-layout/shaped_text.h"

namespace talvorin::backends::layout {

// One shaper per thread: it holds its own Pango font map, context and layouts.
class ParagraphShaper {
 public:
  explicit ParagraphShaper(double line_width);
  ~ParagraphShaper();
  ParagraphShaper(const ParagraphShaper&) = delete;
  ParagraphShaper& operator=(const ParagraphShaper&) = delete;

  // Sets text (plain, single-spaced) in the style of that index into out.
  void shape(int style, std::string_view text, ShapedParagraph& out);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace talvorin::backends::layout
