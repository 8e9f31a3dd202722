#include "backends/pdf-layout/direct_page_writer.h"

#include <cmath>
#include <cstdint>
#include <exception>
#include <stdexcept>

#include "backends/pdf-layout/embedded_font.h"

namespace talvorin::backends::layout {

namespace {

using pdfwrite::pdf_number;
using pdfwrite::ref;

constexpr int kFlateLevel = 1;  // content streams are large and repetitive: speed counts most
constexpr std::size_t kPagesQueued = 8;  // drawn, waiting to be compressed
constexpr std::size_t kPageContentBytes = 16384;  // room for a page of body text

// Line positions are kept in ten-thousandths of a point and each line is written as
// a move from the one before: exact, so no rounding adds up down the page.
std::int64_t fixed(double points) { return std::llround(points * 10000); }
double points_of(std::int64_t fixed) { return static_cast<double>(fixed) / 10000; }

}  // namespace

bool DirectPageWriter::can_write(std::span<const StyleFont> fonts) {
  for (const StyleFont& font : fonts)
    if (font.synthetic || !font.face || !(font.size > 0) || !EmbeddedFont::can_embed(font.face)) return false;
  return true;
}

DirectPageWriter::DirectPageWriter(const std::string& path, PageSize page, std::span<const StyleFont> fonts)
    : pdf_(path), page_(page), deflater_(kFlateLevel), drawn_pages_(kPagesQueued) {
  if (!(page.width > 0 && page.height > 0)) throw std::runtime_error("page size must be positive");
  for (const StyleFont& style : fonts) {
    int index = 0;
    while (index < static_cast<int>(fonts_.size()) && fonts_[index]->face() != style.face) ++index;
    if (index == static_cast<int>(fonts_.size())) fonts_.push_back(std::make_unique<EmbeddedFont>(style.face));
    uses_.push_back({style.scaled, index, style.size, 1000 / style.size, style.size / 1000});
  }
  catalog_ = pdf_.reserve();
  pages_ = pdf_.reserve();
  resources_ = pdf_.reserve();
  info_ = pdf_.reserve();
  content_.reserve(kPageContentBytes);
  page_writing_ = std::thread([this] { write_pages(); });
}

DirectPageWriter::~DirectPageWriter() {
  if (page_writing_.joinable()) {
    drawn_pages_.cancel();
    page_writing_.join();
  }
}

// Until finish() the file is this thread's alone.
void DirectPageWriter::write_pages() {
  try {
    while (auto content = drawn_pages_.pop()) write_page(*content);
  } catch (...) {
    writing_failure_ = std::current_exception();
    drawn_pages_.cancel();
  }
}

void DirectPageWriter::write_page(std::string_view content) {
  const std::string_view packed = deflater_.compress(content);
  const int page = pdf_.reserve(), contents = pdf_.reserve();
  pdf_.write_stream_object(contents, " /Filter /FlateDecode", packed);
  pdf_.begin_object(page);
  pdf_.write("<< /Type /Page /Parent " + ref(pages_) + " /MediaBox [0 0 " + pdf_number(page_.width) + " " +
             pdf_number(page_.height) + "] /Resources " + ref(resources_) + " /Contents " + ref(contents) + " >>");
  pdf_.end_object();
  page_objects_.push_back(page);
}

const DirectPageWriter::FontUse& DirectPageWriter::use_of(cairo_scaled_font_t* scaled) const {
  for (const FontUse& use : uses_)
    if (use.scaled == scaled) return use;
  throw std::logic_error("text in a font the PDF writer was not given");
}

void DirectPageWriter::show(const GlyphRun& run, std::span<const cairo_glyph_t> glyphs,
                            std::span<const cairo_text_cluster_t> clusters, std::string_view text) {
  if (run.backward) throw std::logic_error("right-to-left text for the PDF writer of the fast path");
  const FontUse& use = use_of(run.font);
  EmbeddedFont& font = *fonts_[use.font];
  if (!in_text_) {
    content_ += "BT\n";
    in_text_ = true;
  }
  if (font_ != &use) {
    close_array();
    content_ += "/F" + std::to_string(use.font) + " " + pdf_number(use.size) + " Tf\n";
    font_ = &use;
  }
  std::size_t glyph = 0, byte = 0;
  for (const cairo_text_cluster_t& cluster : clusters) {
    const auto shown = glyphs.subspan(glyph, static_cast<std::size_t>(cluster.num_glyphs));
    const std::string_view said = text.substr(byte, static_cast<std::size_t>(cluster.num_bytes));
    if (font.show(shown, said)) {
      for (const cairo_glyph_t& g : shown) place(g, font, use);
    } else {
      // The font's map cannot say what these glyphs show: the page says it.
      close_array();
      content_ += "/Span << /ActualText " + utf16_hex_string(said) + " >> BDC\n";
      for (const cairo_glyph_t& g : shown) place(g, font, use);
      close_array();
      content_ += "EMC\n";
    }
    glyph += shown.size();
    byte += said.size();
  }
}

// Glyphs of a line go into one TJ: after each, the pen moves by its width, and a
// number moves it on to where the next glyph was placed (kerning). A glyph off the
// line's baseline starts anew.
inline void DirectPageWriter::place(const cairo_glyph_t& glyph, const EmbeddedFont& font, const FontUse& use) {
  const double y = page_.height - glyph.y;
  if (!on_line_ || y != baseline_) start_line(glyph.x, y);
  // Shaping rounds advances a little differently from the font's widths; a
  // thousandth of an em (a hundredth of a point) is left to drift.
  const double gap = (pen_ - glyph.x) * use.units_per_point;
  if (gap >= 1 || gap <= -1) move_pen(gap, use);
  if (!in_string_) {
    content_ += in_array_ ? "(" : "[(";
    in_array_ = in_string_ = true;
  }
  const auto id = static_cast<unsigned>(glyph.index);
  put_string_byte(static_cast<char>(id >> 8));
  put_string_byte(static_cast<char>(id & 0xFF));
  pen_ += font.width(id) * use.points_per_unit;
}

inline void DirectPageWriter::put_string_byte(char byte) {
  if (byte == '(' || byte == ')' || byte == '\\') {
    content_ += '\\';
  } else if (byte == '\r') {
    content_ += "\\";
    byte = 'r';  // a bare one would be read as a line feed
  }
  content_ += byte;
}

void DirectPageWriter::start_line(double x, double y) {
  close_array();
  const std::int64_t line_x = fixed(x), line_y = fixed(y);
  content_ += pdf_number(points_of(line_x - line_x_)) + ' ' + pdf_number(points_of(line_y - line_y_)) + " Td\n";
  line_x_ = line_x;
  line_y_ = line_y;
  on_line_ = true;
  baseline_ = y;
  pen_ = points_of(line_x);
}

void DirectPageWriter::move_pen(double gap, const FontUse& use) {
  const long move = std::lround(gap);
  close_string();
  if (!in_array_) {
    content_ += '[';
    in_array_ = true;
  }
  content_ += std::to_string(move);
  pen_ -= static_cast<double>(move) * use.points_per_unit;
}

void DirectPageWriter::close_string() {
  if (!in_string_) return;
  content_ += ')';
  in_string_ = false;
}

void DirectPageWriter::close_array() {
  close_string();
  if (!in_array_) return;
  content_ += "]TJ\n";
  in_array_ = false;
}

void DirectPageWriter::next_page() {
  close_array();
  if (in_text_) content_ += "ET\n";
  if (!drawn_pages_.push(std::move(content_))) std::rethrow_exception(writing_failure_);
  content_ = std::string();
  content_.reserve(kPageContentBytes);
  in_text_ = false;
  font_ = nullptr;
  on_line_ = false;
  line_x_ = line_y_ = 0;
}

void DirectPageWriter::finish() {
  next_page();  // hands the last page over
  drawn_pages_.close();
  page_writing_.join();
  if (writing_failure_) std::rethrow_exception(writing_failure_);

  std::string font_resources;
  for (std::size_t i = 0; i < fonts_.size(); ++i) {
    if (!fonts_[i]->used()) continue;
    const int font = pdf_.reserve();
    fonts_[i]->write(pdf_, font, deflater_);
    font_resources += " /F" + std::to_string(i) + " " + ref(font);
  }
  pdf_.begin_object(resources_);
  pdf_.write("<< /Font <<" + font_resources + " >> >>");
  pdf_.end_object();

  std::string kids;
  for (int page : page_objects_) kids += (kids.empty() ? "" : " ") + ref(page);
  pdf_.begin_object(pages_);
  pdf_.write("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(page_objects_.size()) + " >>");
  pdf_.end_object();

  pdf_.begin_object(catalog_);
  pdf_.write("<< /Type /Catalog /Pages " + ref(pages_) + " >>");
  pdf_.end_object();

  pdf_.begin_object(info_);
  pdf_.write("<< /Producer (TALVORIN) /CreationDate (" + pdfwrite::creation_date() + ") >>");
  pdf_.end_object();

  pdf_.finish(catalog_, info_);
}

}  // namespace talvorin::backends::layout
