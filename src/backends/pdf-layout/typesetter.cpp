/*
 * Stacks the lines of shaped paragraphs down pages and copies their glyphs, moved from
 * line-relative to page coordinates, into chunks handed to the sink. paragraph() picks the page
 * and height of each line, place() copies its runs and add_run() closes or merges them. A page
 * break travels inside a chunk as a run without a font, so a page may span chunks. The position
 * and the page_has_lines_ flag carry over between calls, so paragraphs must come in document
 * order, with finish() last.
 */
#include "backends/pdf-layout/typesetter.h"

#include <algorithm>
#include <span>

#include "backends/pdf-layout/styles.h"

namespace talvorin::backends::layout {

namespace {

constexpr double kFitSlack = 1e-6;
constexpr std::size_t kChunkGlyphs = 8192;  // handed on when a chunk holds this many
constexpr int kLinesKeptUnderHeading = 2;

double advance_of(const TextStyle& style, const ShapedLine& line) { return std::max(style.leading, line.height); }

// With room for a full chunk from the start: grown step by step, it would be copied
// over and over.
std::unique_ptr<PageChunk> empty_chunk() {
  auto chunk = std::make_unique<PageChunk>();
  chunk->glyphs.reserve(2 * kChunkGlyphs);
  chunk->clusters.reserve(2 * kChunkGlyphs);
  chunk->text.reserve(2 * kChunkGlyphs);
  return chunk;
}

}  // namespace

Typesetter::Typesetter(PageSize page, Margins margins, Sink sink)
    : margins_(margins),
      bottom_(page.height - margins.bottom),
      y_(margins.top),
      sink_(std::move(sink)),
      chunk_(empty_chunk()) {}

void Typesetter::paragraph(int style_index, const ShapedParagraph& shaped, std::size_t line_count, bool continued) {
  if (line_count == 0) return;
  const std::span<const ShapedLine> lines(shaped.lines.data(), line_count);
  const TextStyle& style = kStyles[style_index];
  if (page_has_lines_ && !continued) y_ += style.space_before;
  if (style_index != kBodyStyle && page_has_lines_ && !continued) {
    // A heading goes to the next page rather than end this one.
    double needed = kLinesKeptUnderHeading * kStyles[kBodyStyle].leading;
    // A one-line level 1 heading no taller than its leading needs 25 + 2 * 14.7 = 54.4 points
    // below its space.
    for (const ShapedLine& line : lines) needed += advance_of(style, line);
    if (y_ + needed > bottom_ + kFitSlack) new_page();
  }
  std::uint32_t first_run = 0;
  for (const ShapedLine& line : lines) {
    const double advance = advance_of(style, line);
    // The first line of a page is placed even if it is too tall, or it would only leave blank
    // pages behind.
    if (page_has_lines_ && y_ + advance > bottom_ + kFitSlack) new_page();
    // Spare leading is split evenly: a 12-point line on 14.7 starts 1.35 points down.
    place(shaped, line, first_run, y_ + (advance - line.height) / 2 + line.ascent);
    first_run = line.run_end;
    y_ += advance;
    page_has_lines_ = true;
  }
  // Checked only between calls, so a chunk can exceed the limit by a whole paragraph's glyphs.
  if (chunk_->glyphs.size() >= kChunkGlyphs) {
    sink_(std::move(chunk_));
    chunk_ = empty_chunk();
  }
}

void Typesetter::space(double points) {
  if (page_has_lines_) y_ += points;
}

// Sends the last chunk even if it is empty, and puts no new one in its place.
void Typesetter::finish() { sink_(std::move(chunk_)); }

void Typesetter::new_page() {
  chunk_->end_run(nullptr, false);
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
    const std::size_t at = chunk_->glyphs.size();
    chunk_->glyphs.insert(chunk_->glyphs.end(), shaped.glyphs.begin() + glyph, shaped.glyphs.begin() + run.glyph_end);
    for (auto g = chunk_->glyphs.begin() + static_cast<std::ptrdiff_t>(at); g != chunk_->glyphs.end(); ++g) {
      g->x += x;
      g->y += baseline;
    }
    glyph = run.glyph_end;
    chunk_->clusters.insert(chunk_->clusters.end(), shaped.clusters.begin() + cluster,
                            shaped.clusters.begin() + run.cluster_end);
    chunk_->text.append(shaped.text, text, run.text_end - text);
    cluster = run.cluster_end;
    text = run.text_end;
    add_run(run);
  }
}

// Consecutive left-to-right runs in one font are drawn with one call: the run
// before is extended.
void Typesetter::add_run(const GlyphRun& run) {
  const auto& runs = chunk_->runs;
  // Popping loses no glyphs, since end_run() records the store's current ends. A page break's null
  // font keeps runs from merging across pages.
  if (!runs.empty() && runs.back().font == run.font && !runs.back().backward && !run.backward) chunk_->runs.pop_back();
  chunk_->end_run(run.font, run.backward);
}

}  // namespace talvorin::backends::layout
