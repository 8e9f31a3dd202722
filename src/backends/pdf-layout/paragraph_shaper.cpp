#include "backends/pdf-layout/paragraph_shaper.h"

#include <hb.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-font.h>

#include <array>
#include <deque>
#include <string>
#include <unordered_set>
#include <vector>

#include "backends/pdf-layout/font_lock.h"
#include "backends/pdf-layout/styles.h"
#include "backends/pdf-layout/word_cache.h"
#include "common/utf8.h"

namespace talvorin::backends::layout {

namespace {

constexpr double kUnit = PANGO_SCALE;
constexpr double kFitSlack = 1e-6;            // points
constexpr std::size_t kWordCacheLimit = 200000;  // distinct words kept per style
constexpr std::size_t kLongestCachedWord = 64;   // bytes; longer ones are rarely seen twice

// Code points of scripts that run left to right, break at blanks and shape within a
// word: Latin, Greek, Cyrillic and their punctuation, currency and letter-like signs.
// Characters that may be shaped away to nothing (the soft hyphen, the grapheme
// joiner) are not among them: every word shows at least one glyph.
constexpr std::uint32_t kPlainLimit = 0x2150;
bool plain_script(std::uint32_t cp) {
  return (cp >= 0x21 && cp <= 0x7E) || (cp >= 0xA0 && cp <= 0x52F && cp != 0xAD && cp != 0x34F) ||
         (cp >= 0x1E00 && cp <= 0x1FFF) || (cp >= 0x2010 && cp <= 0x2027) ||
         (cp >= 0x2030 && cp <= 0x205E) || (cp >= 0x20A0 && cp <= 0x20C0) || (cp >= 0x2100 && cp < kPlainLimit);
}

std::uint32_t u32(std::size_t n) { return static_cast<std::uint32_t>(n); }

bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

struct ShapedWord {
  std::vector<cairo_glyph_t> glyphs;  // x from the word's start, y from the baseline
  std::vector<cairo_text_cluster_t> clusters;
  std::vector<double> cluster_x;      // where each cluster starts, then where the word ends

  double width() const { return cluster_x.back(); }
};

// One style's font, its Pango layout and the words shaped in it so far.
struct StyleFace {
  PangoLayout* layout = nullptr;
  PangoFont* font = nullptr;                 // the style's own font (first family found)
  hb_font_t* hb = nullptr;                   // owned by font
  cairo_scaled_font_t* scaled = nullptr;     // owned by font
  double hb_to_points = 0;
  double size = 0;                           // points
  bool synthetic = false;                    // emboldened or slanted by the renderer
  bool fast_path = false;
  std::vector<bool> covered;                 // plain code points the font has glyphs for
  std::array<bool, 0x80> ascii{};            // the same for ASCII, and the blank
  unsigned long blank_glyph = 0;
  double blank_width = 0;
  double line_ascent = 0, line_height = 0;   // of a line set in this font alone
  WordCache<ShapedWord> words;

  StyleFace() = default;
  StyleFace(const StyleFace&) = delete;
  StyleFace& operator=(const StyleFace&) = delete;
  ~StyleFace() {
    if (font) g_object_unref(font);
    if (layout) g_object_unref(layout);
  }
};

}  // namespace

struct ParagraphShaper::Impl {
  double width;
  PangoFontMap* font_map = nullptr;
  PangoContext* context = nullptr;
  hb_buffer_t* buffer = nullptr;
  std::array<std::unique_ptr<StyleFace>, kStyleCount> faces;
  // Every font a run has named, kept until the shaper goes: Pango lets fonts go as
  // it likes, and the last reference must not go on the writer's thread.
  std::unordered_set<cairo_scaled_font_t*> held_fonts;

  struct Piece {
    const ShapedWord* word;
    std::uint32_t begin, length;
    bool blank_before;
  };
  std::vector<Piece> pieces;
  std::deque<ShapedWord> long_words;  // this paragraph's words too long to keep
  std::vector<int> kept;  // glyphs kept before each index of a Pango run

  explicit Impl(double line_width) : width(line_width) {
    font_map = pango_cairo_font_map_new();
    context = pango_font_map_create_context(font_map);
    // Device-independent metrics and unrounded positions: a PDF is drawn at any size.
    pango_cairo_context_set_resolution(context, 72);
    pango_context_set_round_glyph_positions(context, FALSE);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    buffer = hb_buffer_create();
  }

  ~Impl() {
    const auto lock = lock_cairo_fonts();
    for (cairo_scaled_font_t* font : held_fonts) cairo_scaled_font_destroy(font);
    for (auto& face : faces) face.reset();
    hb_buffer_destroy(buffer);
    g_object_unref(context);
    g_object_unref(font_map);
  }

  StyleFace& face(int style) {
    if (!faces[style]) {
      const auto lock = lock_cairo_fonts();
      faces[style] = load_face(kStyles[style]);
    }
    return *faces[style];
  }

  std::unique_ptr<StyleFace> load_face(const TextStyle& style) {
    auto face = std::make_unique<StyleFace>();
    PangoFontDescription* desc = pango_font_description_from_string(kFontFamilies);
    pango_font_description_set_size(desc, static_cast<gint>(style.size * PANGO_SCALE));
    pango_font_description_set_weight(desc, style.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(desc, style.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    face->layout = pango_layout_new(context);
    pango_layout_set_font_description(face->layout, desc);
    pango_layout_set_width(face->layout, static_cast<int>(width * PANGO_SCALE));
    pango_layout_set_wrap(face->layout, PANGO_WRAP_WORD_CHAR);
    face->font = pango_context_load_font(context, desc);
    pango_font_description_free(desc);

    pango_layout_set_text(face->layout, "Hg", -1);
    PangoLayoutIter* iter = pango_layout_get_iter(face->layout);
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(iter, nullptr, &logical);
    face->line_ascent = (pango_layout_iter_get_baseline(iter) - logical.y) / kUnit;
    face->line_height = logical.height / kUnit;
    pango_layout_iter_free(iter);

    if (face->font && PANGO_IS_CAIRO_FONT(face->font)) prepare_fast_path(*face);
    return face;
  }

  static void prepare_fast_path(StyleFace& face) {
    face.hb = pango_font_get_hb_font(face.font);
    face.scaled = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(face.font));
    if (!face.hb || !face.scaled || cairo_scaled_font_status(face.scaled) != CAIRO_STATUS_SUCCESS) return;
    cairo_matrix_t matrix;
    cairo_scaled_font_get_font_matrix(face.scaled, &matrix);
    int x_scale = 0, y_scale = 0;
    hb_font_get_scale(face.hb, &x_scale, &y_scale);
    if (x_scale <= 0 || matrix.xx <= 0 || matrix.xy != 0 || matrix.yx != 0) return;
    face.hb_to_points = matrix.xx / x_scale;
    face.size = matrix.xx;
    face.synthetic = synthetic_style(face.font);
    hb_codepoint_t blank = 0;
    if (!hb_font_get_nominal_glyph(face.hb, ' ', &blank)) return;
    face.blank_glyph = blank;
    face.blank_width = hb_font_get_glyph_h_advance(face.hb, blank) * face.hb_to_points;
    face.covered.assign(kPlainLimit, false);
    for (std::uint32_t cp = 0; cp < kPlainLimit; ++cp) {
      hb_codepoint_t glyph;
      face.covered[cp] = plain_script(cp) && hb_font_get_nominal_glyph(face.hb, cp, &glyph);
    }
    for (std::uint32_t cp = 0; cp < face.ascii.size(); ++cp) face.ascii[cp] = cp == ' ' || face.covered[cp];
    face.fast_path = true;
  }

  // Whether fontconfig asks for outlines made bolder or slanted than the file's.
  static bool synthetic_style(PangoFont* font) {
    if (!PANGO_IS_FC_FONT(font)) return true;
    FcPattern* pattern = pango_fc_font_get_pattern(PANGO_FC_FONT(font));
    FcBool embolden = FcFalse;
    FcMatrix* matrix = nullptr;
    if (FcPatternGetBool(pattern, FC_EMBOLDEN, 0, &embolden) == FcResultMatch && embolden) return true;
    return FcPatternGetMatrix(pattern, FC_MATRIX, 0, &matrix) == FcResultMatch &&
           (matrix->xx != 1 || matrix->xy != 0 || matrix->yx != 0 || matrix->yy != 1);
  }

  // Whether text takes the fast path: the style's font shows all of it.
  static bool fast(const StyleFace& face, std::string_view text) {
    if (!face.fast_path) return false;
    for (std::size_t i = 0; i < text.size();) {
      const auto c = static_cast<unsigned char>(text[i]);
      if (c < 0x80) {
        if (!face.ascii[c]) return false;
        ++i;
      } else {
        const std::uint32_t cp = utf8::next_code_point(text, i);
        if (cp >= kPlainLimit || !face.covered[cp]) return false;
      }
    }
    return true;
  }

  const ShapedWord& word(StyleFace& face, std::string_view text) {
    if (text.size() > kLongestCachedWord) return long_words.emplace_back(shape_word(face, text));
    const std::size_t hash = WordCache<ShapedWord>::hash(text);
    if (const ShapedWord* known = face.words.find(text, hash)) return *known;
    return face.words.insert(text, hash, shape_word(face, text));
  }

  ShapedWord shape_word(StyleFace& face, std::string_view text) {
    hb_buffer_clear_contents(buffer);
    hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
    hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(face.hb, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);

    // Left to right, HarfBuzz keeps clusters in text order; a cluster begins where a
    // glyph's cluster value rises, so the clusters always cover the text end to end.
    ShapedWord shaped;
    shaped.glyphs.reserve(count);
    const double k = face.hb_to_points;
    double pen = 0;
    unsigned begin = 0;  // of the open cluster, in the word's text
    for (unsigned i = 0; i < count; ++i) {
      if (i == 0 || info[i].cluster > begin) {
        if (i > 0) {
          shaped.clusters.back().num_bytes = static_cast<int>(info[i].cluster - begin);
          begin = info[i].cluster;
        }
        shaped.clusters.push_back({0, 0});
        shaped.cluster_x.push_back(pen);
      }
      ++shaped.clusters.back().num_glyphs;
      shaped.glyphs.push_back({info[i].codepoint, pen + pos[i].x_offset * k, -pos[i].y_offset * k});
      pen += pos[i].x_advance * k;
    }
    if (!shaped.clusters.empty()) shaped.clusters.back().num_bytes = static_cast<int>(text.size() - begin);
    shaped.cluster_x.push_back(pen);
    return shaped;
  }

  // The fast path, for text that fast() accepts.
  void shape_plain(StyleFace& face, std::string_view text, ShapedParagraph& out) {
    if (face.words.size() > kWordCacheLimit) face.words.clear();  // never while pieces point into it
    long_words.clear();
    pieces.clear();
    std::size_t start = 0;
    bool blank = false;
    auto cut = [&](std::size_t end, bool blank_after) {
      if (end > start) pieces.push_back({nullptr, u32(start), u32(end - start), blank});
      blank = blank_after;
      start = end + (blank_after ? 1 : 0);
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == ' ') {
        cut(i, true);
      } else if (text[i] == '-' && i > 0 && ascii_letter(text[i - 1]) && i + 1 < text.size() &&
                 ascii_letter(text[i + 1])) {
        cut(i + 1, false);  // a hyphen inside a word is a place to break after
      }
    }
    cut(text.size(), false);

    for (Piece& piece : pieces) piece.word = &word(face, text.substr(piece.begin, piece.length));

    LineFiller fill{face, text, out};
    for (const Piece& piece : pieces) {
      const ShapedWord& w = *piece.word;
      const double blank_width = piece.blank_before ? face.blank_width : 0;
      if (!fill.empty && fill.pen + blank_width + w.width() > width + kFitSlack) fill.end_line();
      if (piece.blank_before && !fill.empty) fill.blank();
      if (w.width() <= width + kFitSlack) {
        fill.add(w, 0, w.clusters.size(), piece.begin);
        continue;
      }
      // Wider than a line: broken between characters, its last part left open.
      std::size_t first = 0;
      while (first < w.clusters.size()) {
        std::size_t end = first + 1;  // a line takes at least one character
        while (end < w.clusters.size() && w.cluster_x[end + 1] - w.cluster_x[first] <= width + kFitSlack) ++end;
        fill.add(w, first, end, piece.begin);
        if (end < w.clusters.size()) fill.end_line();
        first = end;
      }
    }
    if (!fill.empty) fill.end_line();
  }

  // Appends glyphs to the line being filled and ends lines.
  struct LineFiller {
    StyleFace& face;
    std::string_view text;
    ShapedParagraph& out;
    double pen = 0;
    bool empty = true;
    std::uint32_t line_begin = 0;

    void blank() {
      out.glyphs.push_back({face.blank_glyph, pen, 0});
      out.clusters.push_back({1, 1});
      out.text += ' ';
      pen += face.blank_width;
    }

    // Clusters [first, end) of a word whose text starts at text_begin.
    void add(const ShapedWord& w, std::size_t first, std::size_t end, std::uint32_t text_begin) {
      std::size_t glyph = 0, byte = 0;
      for (std::size_t c = 0; c < first; ++c) {
        glyph += w.clusters[c].num_glyphs;
        byte += w.clusters[c].num_bytes;
      }
      std::size_t glyph_end = glyph, bytes = 0;
      for (std::size_t c = first; c < end; ++c) {
        glyph_end += w.clusters[c].num_glyphs;
        bytes += w.clusters[c].num_bytes;
      }
      if (empty) line_begin = text_begin + u32(byte);
      const double shift = pen - w.cluster_x[first];
      const std::size_t at = out.glyphs.size();
      out.glyphs.insert(out.glyphs.end(), w.glyphs.begin() + static_cast<std::ptrdiff_t>(glyph),
                        w.glyphs.begin() + static_cast<std::ptrdiff_t>(glyph_end));
      for (auto g = out.glyphs.begin() + static_cast<std::ptrdiff_t>(at); g != out.glyphs.end(); ++g) g->x += shift;
      out.clusters.insert(out.clusters.end(), w.clusters.begin() + static_cast<std::ptrdiff_t>(first),
                          w.clusters.begin() + static_cast<std::ptrdiff_t>(end));
      out.text.append(text.substr(text_begin + byte, bytes));
      pen += w.cluster_x[end] - w.cluster_x[first];
      empty = false;
    }

    void end_line() {
      out.end_run(face.scaled, false);
      out.lines.push_back({0, face.line_ascent, face.line_height, u32(out.runs.size()), line_begin});
      pen = 0;
      empty = true;
    }
  };

  void shape_with_pango(StyleFace& face, std::string_view text, ShapedParagraph& out) {
    pango_layout_set_text(face.layout, text.data(), static_cast<int>(text.size()));
    PangoLayoutIter* iter = pango_layout_get_iter(face.layout);
    do {
      PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
      PangoRectangle logical;
      pango_layout_iter_get_line_extents(iter, nullptr, &logical);
      const int baseline = pango_layout_iter_get_baseline(iter);
      double pen = 0;
      for (GSList* item = line->runs; item; item = item->next) {
        auto* run = static_cast<PangoGlyphItem*>(item->data);
        add_pango_run(run, text, pen, out);
        pen += pango_glyph_string_get_width(run->glyphs) / kUnit;
      }
      out.lines.push_back({logical.x / kUnit, (baseline - logical.y) / kUnit, logical.height / kUnit,
                           u32(out.runs.size()), u32(line->start_index)});
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
  }

  // Glyphs in visual order and clusters in text order, as Pango's own cairo
  // renderer hands them to cairo.
  void add_pango_run(PangoGlyphItem* run, std::string_view text, double pen, ShapedParagraph& out) {
    PangoFont* font = run->item->analysis.font;
    if (!font || !PANGO_IS_CAIRO_FONT(font)) return;
    cairo_scaled_font_t* scaled = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font));
    if (!scaled || cairo_scaled_font_status(scaled) != CAIRO_STATUS_SUCCESS) return;
    if (held_fonts.insert(scaled).second) cairo_scaled_font_reference(scaled);
    const bool backward = run->item->analysis.level & 1;
    const PangoGlyphString* glyphs = run->glyphs;

    kept.assign(glyphs->num_glyphs + 1, 0);
    double x = pen;
    for (int i = 0; i < glyphs->num_glyphs; ++i) {
      const PangoGlyphInfo& g = glyphs->glyphs[i];
      kept[i + 1] = kept[i];
      if (g.glyph != PANGO_GLYPH_EMPTY && g.glyph != PANGO_GLYPH_INVALID_INPUT) {
        // A character no font has shows as the font's missing-glyph box.
        const unsigned long index = (g.glyph & PANGO_GLYPH_UNKNOWN_FLAG) ? 0 : g.glyph;
        out.glyphs.push_back({index, x + g.geometry.x_offset / kUnit, g.geometry.y_offset / kUnit});
        ++kept[i + 1];
      }
      x += g.geometry.width / kUnit;
    }
    PangoGlyphItemIter cluster;
    for (gboolean more = pango_glyph_item_iter_init_start(&cluster, run, text.data()); more;
         more = pango_glyph_item_iter_next_cluster(&cluster)) {
      const int count = backward ? kept[cluster.start_glyph + 1] - kept[cluster.end_glyph + 1]
                                 : kept[cluster.end_glyph] - kept[cluster.start_glyph];
      out.clusters.push_back({cluster.end_index - cluster.start_index, count});
    }
    out.text.append(text.substr(run->item->offset, run->item->length));
    out.end_run(scaled, backward);
  }
};

ParagraphShaper::ParagraphShaper(double line_width) : impl_(std::make_unique<Impl>(line_width)) {}
ParagraphShaper::~ParagraphShaper() = default;

void ParagraphShaper::shape(int style, std::string_view text, ShapedParagraph& out) {
  out.clear();
  if (text.empty()) return;
  StyleFace& face = impl_->face(style);
  if (Impl::fast(face, text)) {
    impl_->shape_plain(face, text, out);  // HarfBuzz alone
  } else {
    const auto lock = lock_cairo_fonts();
    impl_->shape_with_pango(face, text, out);
  }
}

bool ParagraphShaper::takes_fast_path(int style, std::string_view text) {
  return text.empty() || Impl::fast(impl_->face(style), text);
}

std::vector<StyleFont> ParagraphShaper::fast_path_fonts() const {
  std::vector<StyleFont> fonts;
  for (const auto& face : impl_->faces)
    if (face && face->fast_path)
      fonts.push_back({face->scaled, hb_font_get_face(face->hb), face->size, face->synthetic});
  return fonts;
}

}  // namespace talvorin::backends::layout
