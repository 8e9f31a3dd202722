#include "backends/pdf-layout/typesetter.h"

#include <algorithm>

#include "backends/pdf-layout/styles.h"

namespace talvorin::backends::layout {

namespace {

constexpr double kFitSlack = 1e-6;
constexpr std::size_t kChunkGlyphs = 2048;  // handed on when a chunk holds this many
constexpr int kLinesKeptUnderHeading = 2;

double advance_of(const TextStyle& style, const ShapedLine& line) { return std::max(style.leading, line.height); }

}  // namespace

Typesetter::Typesetter(PageSize page, Margins margins, Sink sink)
    : margins_(margins),
      bottom_(page.height - margins.bottom),
      y_(margins.top),
      sink_(std::move(sink)),
      chunk_(std::make_unique<PageChunk>()) {}

void Typesetter::paragraph(int style_index, const ShapedParagraph& shaped) {
  if (shaped.lines.empty()) return;
  const TextStyle& style = kStyles[style_index];
  if (page_has_lines_) y_ += style.space_before;
  if (style_index != kBodyStyle && page_has_lines_) {
    // A heading goes to the next page rather than end this one.
    double needed = kLinesKeptUnderHeading * kStyles[kBodyStyle].leading;
    for (const ShapedLine& line : shaped.lines) needed += advance_of(style, line);
    if (y_ + needed > bottom_ + kFitSlack) new_page();
  }
  std::uint32_t first_run = 0;
  for (const ShapedLine& line : shaped.lines) {
    const double advance = advance_of(style, line);
    if (page_has_lines_ && y_ + advance > bottom_ + kFitSlack) new_page();
    place(shaped, line, first_run, y_ + (advance - line.height) / 2 + line.ascent);
    first_run = line.run_end;
    y_ += advance;
    page_has_lines_ = true;
  }
  if (chunk_->glyphs.size() >= kChunkGlyphs) {
    sink_(std::move(chunk_));
    chunk_ = std::make_unique<PageChunk>();
  }
}

void Typesetter::space(double points) {
  if (page_has_lines_) y_ += points;
}

void Typesetter::finish() {
  sink_(std::move(chunk_));
  chunk_ = std::make_unique<PageChunk>();
}

void Typesetter::new_page() {
  chunk_->runs.push_back({nullptr, false, static_cast<std::uint32_t>(chunk_->glyphs.size()),
                          static_cast<std::uint32_t>(chunk_->clusters.size()),
                          static_cast<std::uint32_t>(chunk_->text.size())});
  y_ = margins_.top;
  page_has_lines_ = false;
}

void Typesetter::place(const ShapedParagraph& shaped, const ShapedLine& line, std::uint32_t first_run,
                       double baseline) {
  const double x = margins_.left + line.x;
  std::uint32_t glyph = first_run ? shaped.runs[first_run - 1].glyph_end : 0;
  std::uint32_t cluster = first_run ? shaped.runs[first_run - 1].cluster_end : 0;
  std::uint32_t text = first_run ? shaped.runs[first_run - 1].text_end : 0;
  for (std::uint32_t r = first_run; r < line.run_end; ++r) {
    const GlyphRun& run = shaped.runs[r];
    for (; glyph < run.glyph_end; ++glyph) {
      const cairo_glyph_t& g = shaped.glyphs[glyph];
      chunk_->glyphs.push_back({g.index, x + g.x, baseline + g.y});
    }
    chunk_->clusters.insert(chunk_->clusters.end(), shaped.clusters.begin() + cluster,
                            shaped.clusters.begin() + run.cluster_end);
    chunk_->text.append(shaped.text, text, run.text_end - text);
    cluster = run.cluster_end;
    text = run.text_end;
    add_run(run);
  }
}

// Consecutive left-to-right runs in one font are drawn with one call.
void Typesetter::add_run(const GlyphRun& run) {
  GlyphRun ended{run.font, run.backward, static_cast<std::uint32_t>(chunk_->glyphs.size()),
                 static_cast<std::uint32_t>(chunk_->clusters.size()), static_cast<std::uint32_t>(chunk_->text.size())};
  if (!chunk_->runs.empty()) {
    GlyphRun& last = chunk_->runs.back();
    if (last.font == run.font && !last.backward && !run.backward) {
      last = {last.font, false, ended.glyph_end, ended.cluster_end, ended.text_end};
      return;
    }
  }
  cairo_scaled_font_reference(run.font);
  chunk_->runs.push_back(ended);
}

}  // namespace talvorin::backends::layout
