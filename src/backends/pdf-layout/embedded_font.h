// A TrueType font as the layout's own PDF writer embeds it: a Type0 font with the
// Identity-H encoding over a CIDFontType2 whose character ids are the font's own
// glyph ids, cut down to the glyphs the document shows, with their widths and, for
// extraction, the text each glyph shows.
#pragma once

#include <cairo.h>
#include <hb.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pdfwrite/deflater.h"
#include "pdfwrite/pdf_file.h"

namespace talvorin::backends::layout {

class EmbeddedFont {
 public:
  // Whether the font file can go into a PDF as it is: TrueType outlines, no
  // variations, and a licence that lets it be embedded and subset.
  static bool can_embed(hb_face_t* face);

  explicit EmbeddedFont(hb_face_t* face);
  ~EmbeddedFont();
  EmbeddedFont(const EmbeddedFont&) = delete;
  EmbeddedFont& operator=(const EmbeddedFont&) = delete;

  hb_face_t* face() const { return face_; }

  // Advance of a glyph in thousandths of the font size.
  double width(unsigned glyph) const { return glyph < widths_.size() ? widths_[glyph] : 0; }

  // Records that glyphs (one cluster) show text. A glyph shows the text of the first
  // cluster it makes up alone; false when the font cannot say the text this way (a
  // glyph seen before with other text, several glyphs to one cluster): the page then
  // has to say it itself.
  bool show(std::span<const cairo_glyph_t> glyphs, std::string_view text) {
    // Mostly one glyph seen before, showing what it showed then.
    if (glyphs.size() == 1) {
      const auto glyph = static_cast<unsigned>(glyphs[0].index);
      if (glyph < has_text_.size() && has_text_[glyph]) {
        const std::string& known = text_[glyph];
        return known.size() == text.size() && (text.size() == 1 ? known[0] == text[0] : known == text);
      }
    }
    return show_first(glyphs, text);
  }

  bool used() const { return used_count_ > 0; }

  // Writes the font's objects, the Type0 font as object `number`; throws when the
  // font cannot be subset.
  void write(pdfwrite::PdfFile& pdf, int number, pdfwrite::Deflater& deflater) const;

 private:
  bool show_first(std::span<const cairo_glyph_t> glyphs, std::string_view text);
  void use(unsigned glyph);
  std::string to_unicode_cmap() const;
  std::string widths_array() const;

  hb_face_t* face_;
  std::vector<double> widths_;    // by glyph id
  std::vector<bool> used_;        // by glyph id
  std::size_t used_count_ = 0;
  std::vector<bool> has_text_;    // by glyph id; each is also used
  std::vector<std::string> text_; // by glyph id, UTF-8
};

// Text as a PDF string in UTF-16BE with its byte-order mark, written in hex.
std::string utf16_hex_string(std::string_view utf8);

}  // namespace talvorin::backends::layout
