#include "backends/pdf-layout/flow_document.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <vector>

#include "backends/pdf-layout/cairo_page_writer.h"
#include "backends/pdf-layout/direct_page_writer.h"
#include "backends/pdf-layout/page_chunk.h"
#include "backends/pdf-layout/paragraph_shaper.h"
#include "backends/pdf-layout/paragraph_text.h"
#include "backends/pdf-layout/styles.h"
#include "backends/pdf-layout/typesetter.h"

namespace talvorin::backends::layout {

namespace {

constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
constexpr std::size_t kQueueDepth = 16;  // chunks between the typesetting thread and the writer
constexpr std::size_t kPieceBytes = 4096;  // a longer paragraph is shaped a piece at a time

// Where a piece of at most kPieceBytes of text ends: after its last blank, else at a
// character's start.
std::size_t piece_end(std::string_view text) {
  if (text.size() <= kPieceBytes) return text.size();
  const std::size_t blank = text.rfind(' ', kPieceBytes - 1);
  if (blank != std::string_view::npos && blank > 0) return blank + 1;
  std::size_t end = kPieceBytes;
  while (end > 1 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return end;
}

struct Cancelled {};

// TALVORIN_LAYOUT_WRITER=cairo has every document drawn by Cairo, to compare the two.
bool cairo_asked_for() {
  const char* writer = std::getenv("TALVORIN_LAYOUT_WRITER");
  return writer && std::string_view(writer) == "cairo";
}

// Elements are kept small and their text in blocks of about a megabyte that never
// move: a long document costs little more than its text, and growing it copies
// nothing.
class LaidOutDocument final : public FlowDocument {
 public:
  LaidOutDocument(std::string path, PageSize page, Margins margins)
      : path_(std::move(path)), page_(page), margins_(margins) {}

  void add_paragraph(std::string_view markup) override { add(kBodyStyle, markup); }

  void add_heading(int level, std::string_view markup) override { add(std::clamp(level, 1, 6), markup); }

  // A space before the first paragraph would stand at the top of a page: none.
  void add_space(double points) override {
    if (!elements_.empty() && points > 0) elements_.back().space_after += static_cast<float>(points);
  }

  // For the layout's own writer, shaping and placing run on a second thread while
  // this one writes. Cairo's fonts serve one thread at a time (font_lock.h): for
  // Cairo, shaping and drawing take turns on this thread, where a second one would
  // only wait for the other.
  void build(const PageHook& page_hook) override {
    ParagraphShaper shaper(page_.width - margins_.left - margins_.right);
    const std::unique_ptr<PageWriter> pdf = open_writer(shaper);
    int page = 1;
    if (page_hook) page_hook(page);
    const auto draw = [&](const PageChunk& chunk) {
      pdf->draw(chunk, [&] {
        if (page_hook) page_hook(++page);
      });
    };
    if (pdf->draws_with_cairo())
      set_pages(shaper, [&](std::unique_ptr<PageChunk> chunk) { draw(*chunk); });
    else
      set_pages_beside(shaper, draw);
    pdf->finish();
  }

 private:
  struct Element {
    std::uint32_t block;
    std::uint32_t offset;
    std::uint32_t length;
    float space_after;
    std::uint8_t style;
  };

  void add(int style, std::string_view markup) {
    // The shown text is never longer than its markup.
    if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < markup.size())
      blocks_.emplace_back().reserve(std::max(kBlockBytes, markup.size()));
    std::string& block = blocks_.back();
    const std::size_t offset = block.size();
    append_paragraph_text(markup, block);
    elements_.push_back({static_cast<std::uint32_t>(blocks_.size() - 1), static_cast<std::uint32_t>(offset),
                         static_cast<std::uint32_t>(block.size() - offset), 0, static_cast<std::uint8_t>(style)});
  }

  std::string_view text_of(const Element& element) const {
    return std::string_view(blocks_[element.block]).substr(element.offset, element.length);
  }

  // A document set on the fast path alone, in fonts that go in as they are, is
  // written by the layout itself; any other by Cairo. Chosen before the first page.
  std::unique_ptr<PageWriter> open_writer(ParagraphShaper& shaper) const {
    const bool fast_path = std::all_of(elements_.begin(), elements_.end(), [&](const Element& element) {
      return shaper.takes_fast_path(element.style, text_of(element));
    });
    if (fast_path && !cairo_asked_for()) {
      const std::vector<StyleFont> fonts = shaper.fast_path_fonts();
      if (DirectPageWriter::can_write(fonts)) return std::make_unique<DirectPageWriter>(path_, page_, fonts);
    }
    return std::make_unique<CairoPageWriter>(path_, page_);
  }

  // The pages set on a second thread and drawn on this one, handed over through a
  // short queue.
  template <typename Draw>
  void set_pages_beside(ParagraphShaper& shaper, const Draw& draw) {
    ChunkQueue queue(kQueueDepth);
    std::thread typesetting([&] {
      try {
        set_pages(shaper, [&](std::unique_ptr<PageChunk> chunk) {
          if (!queue.push(std::move(chunk))) throw Cancelled{};
        });
        queue.close();
      } catch (const Cancelled&) {
      } catch (...) {
        queue.close(std::current_exception());
      }
    });
    try {
      while (auto chunk = queue.pop()) draw(**chunk);
      typesetting.join();
    } catch (...) {
      queue.cancel();
      if (typesetting.joinable()) typesetting.join();
      throw;
    }
  }

  void set_pages(ParagraphShaper& shaper, Typesetter::Sink sink) {
    Typesetter typesetter(page_, margins_, std::move(sink));
    ShapedParagraph shaped;
    for (const Element& element : elements_) {
      set_paragraph(element.style, text_of(element), shaper, typesetter, shaped);
      typesetter.space(element.space_after);
    }
    typesetter.finish();
  }

  // A long paragraph goes a piece at a time, so memory stays flat however long it
  // is. Each piece's last line is set again with the next piece: the joins do not show.
  static void set_paragraph(int style, std::string_view text, ParagraphShaper& shaper, Typesetter& typesetter,
                            ShapedParagraph& shaped) {
    bool continued = false;
    for (;;) {
      const std::string_view piece = text.substr(0, piece_end(text));
      shaper.shape(style, piece, shaped);
      const bool last = piece.size() == text.size();
      std::size_t lines = shaped.lines.size();
      std::size_t used = piece.size();
      if (!last && lines > 1) used = shaped.lines[--lines].text_begin;
      if (used == 0) used = piece.size();
      typesetter.paragraph(style, shaped, lines, continued);
      if (last) return;
      text.remove_prefix(used);
      continued = true;
    }
  }

  std::string path_;
  PageSize page_;
  Margins margins_;
  std::vector<std::string> blocks_;  // the shown text of the paragraphs, end to end
  std::deque<Element> elements_;
};

}  // namespace

std::unique_ptr<FlowDocument> make_flow_document(const std::string& output_path, PageSize page, Margins margins) {
  if (!(page.width - margins.left - margins.right > 0) || !(page.height - margins.top - margins.bottom > 0))
    throw std::runtime_error("the margins leave no room for text on the page");
  return std::make_unique<LaidOutDocument>(output_path, page, margins);
}

}  // namespace talvorin::backends::layout
