#include "backends/pdf-layout/paragraph_shaper.h"

#include <hb.h>
#include <pango/pangocairo.h>

#include <array>
#include <functional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "backends/pdf-layout/styles.h"

namespace talvorin::backends::layout {

namespace {

constexpr double kUnit = PANGO_SCALE;
constexpr double kFitSlack = 1e-6;            // points
constexpr std::size_t kWordCacheLimit = 200000;  // distinct words kept per style

// Code points of scripts that run left to right, break at blanks and shape within a
// word: Latin, Greek, Cyrillic and their punctuation, currency and letter-like signs.
constexpr std::uint32_t kPlainLimit = 0x2150;
bool plain_script(std::uint32_t cp) {
  return (cp >= 0x21 && cp <= 0x7E) || (cp >= 0xA0 && cp <= 0x52F && cp != 0xAD) ||
         (cp >= 0x1E00 && cp <= 0x1FFF) || (cp >= 0x2010 && cp <= 0x2027) ||
         (cp >= 0x2030 && cp <= 0x205E) || (cp >= 0x20A0 && cp <= 0x20C0) || (cp >= 0x2100 && cp < kPlainLimit);
}

bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The code point of the (valid) UTF-8 sequence at text[i]; moves i past it.
std::uint32_t next_code_point(std::string_view text, std::size_t& i) {
  const auto c = static_cast<unsigned char>(text[i]);
  const std::size_t len = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  std::uint32_t cp = c & (0x7F >> len);
  for (std::size_t k = 1; k < len && i + k < text.size(); ++k) cp = (cp << 6) | (text[i + k] & 0x3F);
  i += len;
  return cp;
}

struct StringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

struct ShapedWord {
  std::vector<cairo_glyph_t> glyphs;  // x from the word's start, y from the baseline
  std::vector<cairo_text_cluster_t> clusters;
  double width = 0;
  bool plain = true;  // clusters in text order, as the fast road needs them
};

// One style's font, its Pango layout and the words shaped in it so far.
struct StyleFace {
  PangoLayout* layout = nullptr;
  PangoFont* font = nullptr;                 // the style's own font (first family found)
  hb_font_t* hb = nullptr;                   // owned by font
  cairo_scaled_font_t* scaled = nullptr;     // owned by font
  double hb_to_points = 0;
  bool fast_road = false;
  std::vector<bool> covered;                 // plain code points the font has glyphs for
  unsigned long blank_glyph = 0;
  double blank_width = 0;
  double line_ascent = 0, line_height = 0;   // of a line set in this font alone
  std::unordered_map<std::string, ShapedWord, StringHash, std::equal_to<>> words;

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

  struct Piece {
    const ShapedWord* word;
    std::uint32_t begin, length;
    bool blank_before;
  };
  std::vector<Piece> pieces;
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
    for (auto& face : faces) face.reset();
    hb_buffer_destroy(buffer);
    g_object_unref(context);
    g_object_unref(font_map);
  }

  StyleFace& face(int style) {
    if (!faces[style]) faces[style] = load_face(kStyles[style]);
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

    if (face->font && PANGO_IS_CAIRO_FONT(face->font)) prepare_fast_road(*face);
    return face;
  }

  static void prepare_fast_road(StyleFace& face) {
    face.hb = pango_font_get_hb_font(face.font);
    face.scaled = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(face.font));
    if (!face.hb || !face.scaled || cairo_scaled_font_status(face.scaled) != CAIRO_STATUS_SUCCESS) return;
    cairo_matrix_t matrix;
    cairo_scaled_font_get_font_matrix(face.scaled, &matrix);
    int x_scale = 0, y_scale = 0;
    hb_font_get_scale(face.hb, &x_scale, &y_scale);
    if (x_scale <= 0 || matrix.xx <= 0 || matrix.xy != 0 || matrix.yx != 0) return;
    face.hb_to_points = matrix.xx / x_scale;
    hb_codepoint_t blank = 0;
    if (!hb_font_get_nominal_glyph(face.hb, ' ', &blank)) return;
    face.blank_glyph = blank;
    face.blank_width = hb_font_get_glyph_h_advance(face.hb, blank) * face.hb_to_points;
    face.covered.assign(kPlainLimit, false);
    for (std::uint32_t cp = 0; cp < kPlainLimit; ++cp) {
      hb_codepoint_t glyph;
      face.covered[cp] = plain_script(cp) && hb_font_get_nominal_glyph(face.hb, cp, &glyph);
    }
    face.fast_road = true;
  }

  const ShapedWord& word(StyleFace& face, std::string_view text) {
    if (auto it = face.words.find(text); it != face.words.end()) return it->second;
    hb_buffer_clear_contents(buffer);
    hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
    hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(face.hb, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);

    ShapedWord shaped;
    shaped.glyphs.reserve(count);
    const double k = face.hb_to_points;
    double pen = 0;
    for (unsigned i = 0; i < count; ++i) {
      shaped.glyphs.push_back({info[i].codepoint, pen + pos[i].x_offset * k, -pos[i].y_offset * k});
      pen += pos[i].x_advance * k;
    }
    shaped.width = pen;
    shaped.plain = count > 0 && info[0].cluster == 0;
    for (unsigned i = 0; i < count && shaped.plain;) {
      unsigned j = i;
      while (j < count && info[j].cluster == info[i].cluster) ++j;
      const unsigned next = j < count ? info[j].cluster : static_cast<unsigned>(text.size());
      shaped.plain = next > info[i].cluster;
      shaped.clusters.push_back({static_cast<int>(next - info[i].cluster), static_cast<int>(j - i)});
      i = j;
    }
    return face.words.emplace(std::string(text), std::move(shaped)).first->second;
  }

  // The fast road; false when the paragraph needs Pango.
  bool shape_plain(StyleFace& face, std::string_view text, ShapedParagraph& out) {
    if (face.words.size() > kWordCacheLimit) face.words.clear();  // never while pieces point into it
    pieces.clear();
    std::size_t start = 0;
    bool blank = false;
    auto cut = [&](std::size_t end, bool blank_after) {
      if (end > start) pieces.push_back({nullptr, static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end - start), blank});
      blank = blank_after;
      start = end + (blank_after ? 1 : 0);
    };
    for (std::size_t i = 0; i < text.size();) {
      const char c = text[i];
      if (c == ' ') {
        cut(i, true);
        ++i;
      } else if (static_cast<unsigned char>(c) < 0x80) {
        if (!face.covered[static_cast<unsigned char>(c)]) return false;
        ++i;
        // A hyphen inside a word is a place to break after.
        if (c == '-' && i >= 2 && ascii_letter(text[i - 2]) && i < text.size() && ascii_letter(text[i])) cut(i, false);
      } else {
        const std::uint32_t cp = next_code_point(text, i);
        if (cp >= kPlainLimit || !face.covered[cp]) return false;
      }
    }
    cut(text.size(), false);

    for (Piece& piece : pieces) {
      piece.word = &word(face, text.substr(piece.begin, piece.length));
      if (!piece.word->plain || piece.word->width > width + kFitSlack) return false;
    }

    double pen = 0;
    bool line_empty = true;
    auto end_line = [&] {
      out.runs.push_back({face.scaled, false, static_cast<std::uint32_t>(out.glyphs.size()),
                          static_cast<std::uint32_t>(out.clusters.size()), static_cast<std::uint32_t>(out.text.size())});
      out.lines.push_back({0, face.line_ascent, face.line_height, static_cast<std::uint32_t>(out.runs.size())});
      pen = 0;
      line_empty = true;
    };
    for (const Piece& piece : pieces) {
      const ShapedWord& w = *piece.word;
      const bool blank_here = piece.blank_before && !line_empty;
      if (!line_empty && pen + (blank_here ? face.blank_width : 0) + w.width > width + kFitSlack) end_line();
      if (piece.blank_before && !line_empty) {
        out.glyphs.push_back({face.blank_glyph, pen, 0});
        out.clusters.push_back({1, 1});
        out.text += ' ';
        pen += face.blank_width;
      }
      for (const cairo_glyph_t& g : w.glyphs) out.glyphs.push_back({g.index, g.x + pen, g.y});
      out.clusters.insert(out.clusters.end(), w.clusters.begin(), w.clusters.end());
      out.text.append(text.substr(piece.begin, piece.length));
      pen += w.width;
      line_empty = false;
    }
    if (!line_empty) end_line();
    return true;
  }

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
                           static_cast<std::uint32_t>(out.runs.size())});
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
    out.runs.push_back({scaled, backward, static_cast<std::uint32_t>(out.glyphs.size()),
                        static_cast<std::uint32_t>(out.clusters.size()), static_cast<std::uint32_t>(out.text.size())});
  }
};

ParagraphShaper::ParagraphShaper(double line_width) : impl_(std::make_unique<Impl>(line_width)) {}
ParagraphShaper::~ParagraphShaper() = default;

void ParagraphShaper::shape(int style, std::string_view text, ShapedParagraph& out) {
  out.clear();
  if (text.empty()) return;
  StyleFace& face = impl_->face(style);
  if (face.fast_road && impl_->shape_plain(face, text, out)) return;
  out.clear();
  impl_->shape_with_pango(face, text, out);
}

}  // namespace talvorin::backends::layout
