#include "backends/pdf-layout/flow_document.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <thread>
#include <vector>

#include "backends/pdf-layout/page_chunk.h"
#include "backends/pdf-layout/paragraph_shaper.h"
#include "backends/pdf-layout/paragraph_text.h"
#include "backends/pdf-layout/pdf_writer.h"
#include "backends/pdf-layout/styles.h"
#include "backends/pdf-layout/typesetter.h"

namespace talvorin::backends::layout {

namespace {

constexpr std::size_t kQueueDepth = 16;  // chunks between the typesetting thread and the writer

struct Cancelled {};

// Elements are kept small and their text in one buffer: a long document costs
// little more than its text until it is built.
class CairoFlowDocument final : public FlowDocument {
 public:
  CairoFlowDocument(std::string path, PageSize page, Margins margins)
      : path_(std::move(path)), page_(page), margins_(margins) {}

  void add_paragraph(std::string_view markup) override { add(kBodyStyle, markup); }

  void add_heading(int level, std::string_view markup) override { add(std::clamp(level, 1, 6), markup); }

  // A space before the first paragraph would stand at the top of a page: none.
  void add_space(double points) override {
    if (!elements_.empty() && points > 0) elements_.back().space_after += static_cast<float>(points);
  }

  // Shaping and placing run on a second thread while this one draws, the two
  // handing pages over through a short queue.
  void build(const PageHook& page_hook) override {
    PdfWriter pdf(path_, page_);
    ChunkQueue queue(kQueueDepth);
    std::thread typesetting([&] { set_pages(queue); });
    try {
      int page = 1;
      if (page_hook) page_hook(page);
      while (auto chunk = queue.pop())
        pdf.draw(*chunk, [&] {
          if (page_hook) page_hook(++page);
        });
      typesetting.join();
      pdf.finish();
    } catch (...) {
      queue.cancel();
      if (typesetting.joinable()) typesetting.join();
      throw;
    }
  }

 private:
  struct Element {
    std::uint64_t offset;
    std::uint32_t length;
    float space_after;
    std::uint8_t style;
  };

  void add(int style, std::string_view markup) {
    const std::size_t offset = text_.size();
    append_paragraph_text(markup, text_);
    elements_.push_back({offset, static_cast<std::uint32_t>(text_.size() - offset), 0, static_cast<std::uint8_t>(style)});
  }

  void set_pages(ChunkQueue& queue) {
    try {
      ParagraphShaper shaper(page_.width - margins_.left - margins_.right);
      Typesetter typesetter(page_, margins_, [&](std::unique_ptr<PageChunk> chunk) {
        if (!queue.push(std::move(chunk))) throw Cancelled{};
      });
      ShapedParagraph shaped;
      for (const Element& element : elements_) {
        shaper.shape(element.style, std::string_view(text_).substr(element.offset, element.length), shaped);
        typesetter.paragraph(element.style, shaped);
        typesetter.space(element.space_after);
      }
      typesetter.finish();
      queue.close();
    } catch (const Cancelled&) {
    } catch (...) {
      queue.close(std::current_exception());
    }
  }

  std::string path_;
  PageSize page_;
  Margins margins_;
  std::string text_;  // the shown text of every paragraph, end to end
  std::vector<Element> elements_;
};

}  // namespace

std::unique_ptr<FlowDocument> make_flow_document(const std::string& output_path, PageSize page, Margins margins) {
  if (!(page.width - margins.left - margins.right > 0) || !(page.height - margins.top - margins.bottom > 0))
    throw std::runtime_error("the margins leave no room for text on the page");
  return std::make_unique<CairoFlowDocument>(output_path, page, margins);
}

}  // namespace talvorin::backends::layout
