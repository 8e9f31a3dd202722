/*
 * Collects which glyphs of one HarfBuzz face a document shows and the text they stand for, then
 * writes the face's subset as PDF objects. The constructor sizes the per-glyph vectors to the
 * glyph count, show_first fills them through use, and write reads them for the subset, the widths
 * and the ToUnicode map. So write has to follow the last glyph shown: one marked later is in none
 * of its objects. can_embed holds the conditions the rest relies on: a loaded subsetter, a
 * non-zero em and the TrueType tables.
 */
#include "backends/pdf-layout/embedded_font.h"

#include <hb-ot.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "backends/pdf-layout/font_subsetter.h"
#include "common/utf8.h"

namespace talvorin::backends::layout {

namespace {

using pdfwrite::pdf_number;
using pdfwrite::ref;

// A font table's bytes, read big-endian.
class Table {
 public:
  // A face without the table yields HarfBuzz's empty blob, so size_ is 0. The reference taken here
  // is dropped in the destructor, which is why copying is ruled out: two copies would drop it
  // twice.
  Table(hb_face_t* face, hb_tag_t tag) : blob_(hb_face_reference_table(face, tag)) {
    unsigned length = 0;
    data_ = hb_blob_get_data(blob_, &length);
    size_ = length;
  }
  ~Table() { hb_blob_destroy(blob_); }
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  bool empty() const { return size_ == 0; }
  std::uint32_t u16(std::size_t at) const {
    // A read past the end gives 0 instead of failing, so callers need not ask first whether an
    // optional table is there.
    if (at + 2 > size_) return 0;
    return static_cast<std::uint32_t>(static_cast<unsigned char>(data_[at]) << 8 | static_cast<unsigned char>(data_[at + 1]));
  }
  // The cast brings back the sign: 0xFF38 reads as -200.
  int s16(std::size_t at) const { return static_cast<std::int16_t>(u16(at)); }
  std::int32_t s32(std::size_t at) const { return static_cast<std::int32_t>(u16(at) << 16 | u16(at + 2)); }

 private:
  hb_blob_t* blob_;
  const char* data_ = nullptr;
  std::size_t size_ = 0;
};

bool has_table(hb_face_t* face, const char* tag) { return !Table(face, hb_tag_from_string(tag, 4)).empty(); }

// UTF-16BE code units of text, in hex.
std::string utf16_hex(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  auto unit = [&](std::uint32_t u) {
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(u >> shift) & 0xF];
  };
  for (std::size_t i = 0; i < text.size();) {
    const std::uint32_t cp = utf8::next_code_point(text, i);
    if (cp >= 0x10000) {
      // A code point above 0xFFFF takes a surrogate pair: U+1F600 less 0x10000 is 0xF600, whose
      // upper bits 0x3D and lower bits 0x200 give D83D DE00.
      unit(0xD800 + ((cp - 0x10000) >> 10));
      unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      unit(cp);
    }
  }
  return out;
}

std::string glyph_hex(unsigned glyph) {
  // A 16-bit glyph id fills seven bytes with its brackets and terminator: 36 becomes <0024>. Four
  // digits match the two-byte codespace range of the CMap.
  char text[8];
  std::snprintf(text, sizeof text, "<%04X>", glyph);
  return text;
}

// A PDF name from a font's PostScript name: printable characters that need no escape.
std::string postscript_name(hb_face_t* face) {
  char name[128] = "";
  unsigned length = sizeof name;
  // A face without this name leaves the buffer empty, and the result is then "Font". Bytes of
  // non-ASCII characters fail the filter below whether char is signed or not.
  hb_ot_name_get_utf8(face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &length, name);
  std::string out;
  for (const char* c = name; *c; ++c)
    if (*c > ' ' && *c < 0x7F && std::string_view("()<>[]{}/%#").find(*c) == std::string_view::npos) out += *c;
  return out.empty() ? "Font" : out;
}

// Six capital letters that tell this subset from other subsets of the font.
std::string subset_tag(const std::vector<bool>& used, std::string_view name) {
  std::uint64_t hash = 1469598103934665603ull;
  auto mix = [&](std::uint64_t v) { hash = (hash ^ v) * 1099511628211ull; };
  for (char c : name) mix(static_cast<unsigned char>(c));
  // Glyph ids go in ascending order, however they were shown, so the same name and glyph set give
  // the same tag on every run.
  for (std::size_t g = 0; g < used.size(); ++g)
    if (used[g]) mix(g);
  std::string tag;
  // Base-26 digits, lowest first: a hash of 28 would give CBAAAA.
  for (int i = 0; i < 6; ++i, hash /= 26) tag += static_cast<char>('A' + hash % 26);
  return tag;
}

struct BlobDeleter {
  void operator()(hb_blob_t* b) const { hb_blob_destroy(b); }
};

}  // namespace

std::string utf16_hex_string(std::string_view utf8) { return "<FEFF" + utf16_hex(utf8) + ">"; }

bool EmbeddedFont::can_embed(hb_face_t* face) {
  if (!font_subsetter_available()) return false;
  if (hb_face_get_upem(face) == 0 || hb_face_get_glyph_count(face) == 0) return false;
  // The tables a TrueType font program in a PDF must have; cmap is not among them, since the
  // page's codes are glyph ids already.
  for (const char* tag : {"glyf", "loca", "head", "hhea", "hmtx", "maxp"})
    if (!has_table(face, tag)) return false;
  if (has_table(face, "fvar") || has_table(face, "CFF ") || has_table(face, "CFF2")) return false;
  // Embedding permissions: a restricted licence, no subsetting, bitmaps only.
  const std::uint32_t fs_type = Table(face, HB_TAG('O', 'S', '/', '2')).u16(8);
  // The low four bits are compared as one value: 0x0002 alone is refused, 0x0006 passes. A face
  // without an OS/2 table reads as 0 and passes too.
  return (fs_type & 0x000F) != 0x0002 && !(fs_type & 0x0100) && !(fs_type & 0x0200);
}

// Holds its own reference to the face until the destructor, and fetches all advances in one call
// so that width is a plain lookup.
EmbeddedFont::EmbeddedFont(hb_face_t* face) : face_(hb_face_reference(face)) {
  const unsigned count = hb_face_get_glyph_count(face_);
  // To thousandths of the em: at 2048 units per em, an advance of 1024 becomes 500.
  const double per_unit = 1000.0 / hb_face_get_upem(face_);
  hb_font_t* font = hb_font_create(face_);  // scaled to font units
  std::vector<hb_codepoint_t> glyphs(count);
  std::vector<hb_position_t> advances(count);
  for (unsigned g = 0; g < count; ++g) glyphs[g] = g;
  hb_font_get_glyph_h_advances(font, count, glyphs.data(), sizeof(hb_codepoint_t), advances.data(),
                               sizeof(hb_position_t));
  hb_font_destroy(font);
  widths_.resize(count);
  for (unsigned g = 0; g < count; ++g) widths_[g] = advances[g] * per_unit;
  used_.assign(count, false);
  has_text_.assign(count, false);
  text_.resize(count);
}

EmbeddedFont::~EmbeddedFont() { hb_face_destroy(face_); }

void EmbeddedFont::use(unsigned glyph) {
  // Checked before any vector is indexed; show_first relies on this for its own writes to
  // has_text_ and text_.
  if (glyph >= used_.size()) throw std::logic_error("glyph id beyond the font's glyphs");
  // Counting only the first use keeps used_count_ the number of distinct glyphs.
  if (!used_[glyph]) {
    used_[glyph] = true;
    ++used_count_;
  }
}

bool EmbeddedFont::show_first(std::span<const cairo_glyph_t> glyphs, std::string_view text) {
  // Glyphs are marked even when the result is false: they are drawn all the same and must be in
  // the subset.
  for (const cairo_glyph_t& g : glyphs) use(static_cast<unsigned>(g.index));
  if (glyphs.size() != 1) return false;
  const auto glyph = static_cast<unsigned>(glyphs[0].index);
  // show comes here with a single glyph only while that glyph has no text, so no earlier text is
  // overwritten. A ligature glyph for "fi" keeps both letters.
  has_text_[glyph] = true;
  text_[glyph] = text;
  return true;
}

std::string EmbeddedFont::to_unicode_cmap() const {
  std::vector<std::string> entries;
  // Glyph 36 showing "A" gives "<0024> <0041>". Used glyphs without text of their own get no
  // entry.
  for (std::size_t g = 0; g < text_.size(); ++g)
    if (used_[g] && has_text_[g]) entries.push_back(glyph_hex(static_cast<unsigned>(g)) + " <" + utf16_hex(text_[g]) + ">\n");
  std::string cmap =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  // At most a hundred entries to a block.
  for (std::size_t i = 0; i < entries.size(); i += 100) {
    const std::size_t n = std::min<std::size_t>(100, entries.size() - i);
    cmap += std::to_string(n) + " beginbfchar\n";
    for (std::size_t k = i; k < i + n; ++k) cmap += entries[k];
    cmap += "endbfchar\n";
  }
  cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  return cmap;
}

// [first [w w ...] ...] for each stretch of consecutive used glyphs.
std::string EmbeddedFont::widths_array() const {
  std::string out = "[";
  // Glyphs 3, 4 and 7 with widths 500, 600 and 250 give [3 [500 600] 7 [250]]. The inner loop
  // moves g past the stretch, so the outer one has no step of its own.
  for (std::size_t g = 0; g < used_.size();) {
    if (!used_[g]) {
      ++g;
      continue;
    }
    out += std::to_string(g) + " [";
    for (bool first = true; g < used_.size() && used_[g]; ++g, first = false)
      out += (first ? "" : " ") + pdf_number(widths_[g]);
    out += "] ";
  }
  // Drops the blank after the last stretch; with no glyph used the result is [].
  if (out.back() == ' ') out.pop_back();
  return out + "]";
}

void EmbeddedFont::write(pdfwrite::PdfFile& pdf, int number, pdfwrite::Deflater& deflater) const {
  const std::string name = postscript_name(face_);
  // Subsetting comes before any object is reserved or begun, so a failure here leaves nothing half
  // written by this call.
  const FaceHandle cut = subset_font(face_, used_);
  if (!cut) throw std::runtime_error("cannot subset the font " + name);
  // program_data points into this blob, which therefore has to live until the font file is
  // compressed below.
  const std::unique_ptr<hb_blob_t, BlobDeleter> program(hb_face_reference_blob(cut.get()));
  unsigned program_size = 0;
  const char* program_data = hb_blob_get_data(program.get(), &program_size);
  if (program_size == 0) throw std::runtime_error("cannot subset the font " + name);

  const std::string base_font = "/" + subset_tag(used_, name) + "+" + name;
  const double per_unit = 1000.0 / hb_face_get_upem(face_);
  hb_font_t* font = hb_font_create(face_);
  hb_position_t ascent = 0, descent = 0, cap_height = 0;
  hb_ot_metrics_get_position(font, HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, &ascent);
  hb_ot_metrics_get_position(font, HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, &descent);
  // A font that states no cap height gets its ascent instead.
  if (!hb_ot_metrics_get_position(font, HB_OT_METRICS_TAG_CAP_HEIGHT, &cap_height)) cap_height = ascent;
  hb_font_destroy(font);
  const Table head(face_, HB_TAG('h', 'e', 'a', 'd'));
  // The angle is 16.16 fixed point: 0xFFF40000 is -12 degrees. Without a post table it is 0, which
  // counts as upright.
  const double italic_angle = Table(face_, HB_TAG('p', 'o', 's', 't')).s32(4) / 65536.0;

  // Numbers are reserved first because the objects refer to ones written after them.
  const int descendant = pdf.reserve(), descriptor = pdf.reserve(), file = pdf.reserve(), to_unicode = pdf.reserve();
  pdf.begin_object(number);
  pdf.write("<< /Type /Font /Subtype /Type0 /BaseFont " + base_font + " /Encoding /Identity-H /DescendantFonts [" +
            ref(descendant) + "] /ToUnicode " + ref(to_unicode) + " >>");
  pdf.end_object();

  pdf.begin_object(descendant);
  // The identity map holds only because subset_font keeps glyph ids: glyph 36 is still 36 in the
  // cut font.
  pdf.write("<< /Type /Font /Subtype /CIDFontType2 /BaseFont " + base_font +
            " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor " +
            ref(descriptor) + " /CIDToGIDMap /Identity /W " + widths_array() + " >>");
  pdf.end_object();

  auto units = [&](double v) { return pdf_number(v * per_unit); };
  pdf.begin_object(descriptor);
  // Flag 4 is symbolic and 64 italic, so a slanted font gets 68. The box is read from head as
  // signed font units, then scaled like the other metrics.
  pdf.write("<< /Type /FontDescriptor /FontName " + base_font + " /Flags " +
            std::to_string(italic_angle != 0 ? 4 + 64 : 4) + " /FontBBox [" + units(head.s16(36)) + " " +
            units(head.s16(38)) + " " + units(head.s16(40)) + " " + units(head.s16(42)) + "] /ItalicAngle " +
            pdf_number(italic_angle) + " /Ascent " + units(ascent) + " /Descent " + units(descent) + " /CapHeight " +
            units(cap_height) + " /StemV 80 /FontFile2 " + ref(file) + " >>");
  pdf.end_object();

  // Length1 is the font program's size before compression.
  pdf.write_stream_object(file, " /Length1 " + std::to_string(program_size) + " /Filter /FlateDecode",
                          deflater.compress({program_data, program_size}));
  pdf.write_stream_object(to_unicode, " /Filter /FlateDecode", deflater.compress(to_unicode_cmap()));
}

}  // namespace talvorin::backends::layout
