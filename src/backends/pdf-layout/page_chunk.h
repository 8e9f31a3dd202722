// Positioned glyphs on their way from the typesetting thread to the PDF writer, and
// the bounded queue between the two.
#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>

#include "backends/pdf-layout/shaped_text.h"

namespace talvorin::backends::layout {

// Glyphs in page coordinates, in drawing order; a run without a font starts the
// next page. The chunk holds a reference to every font it names.
struct PageChunk : GlyphStore {
  PageChunk() = default;
  PageChunk(const PageChunk&) = delete;
  PageChunk& operator=(const PageChunk&) = delete;
  ~PageChunk() {
    for (const GlyphRun& run : runs)
      if (run.font) cairo_scaled_font_destroy(run.font);
  }
};

// Hands chunks from one producer to one consumer, holding at most `depth` of them
// so memory stays flat however long the document.
class ChunkQueue {
 public:
  explicit ChunkQueue(std::size_t depth) : depth_(depth) {}

  // False once the consumer has given up.
  bool push(std::unique_ptr<PageChunk> chunk) {
    std::unique_lock lock(mutex_);
    space_.wait(lock, [&] { return chunks_.size() < depth_ || cancelled_; });
    if (cancelled_) return false;
    chunks_.push_back(std::move(chunk));
    ready_.notify_one();
    return true;
  }

  // The next chunk; null at the end. Rethrows the producer's failure.
  std::unique_ptr<PageChunk> pop() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return !chunks_.empty() || closed_; });
    if (!chunks_.empty()) {
      auto chunk = std::move(chunks_.front());
      chunks_.pop_front();
      space_.notify_one();
      return chunk;
    }
    if (failure_) std::rethrow_exception(failure_);
    return nullptr;
  }

  // The producer's end: no more chunks, or a failure.
  void close(std::exception_ptr failure = nullptr) {
    std::lock_guard lock(mutex_);
    closed_ = true;
    failure_ = failure;
    ready_.notify_all();
  }

  // The consumer's end: drops what is queued and stops the producer.
  void cancel() {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    chunks_.clear();
    space_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_, space_;
  std::deque<std::unique_ptr<PageChunk>> chunks_;
  std::size_t depth_;
  bool closed_ = false;
  bool cancelled_ = false;
  std::exception_ptr failure_;
};

}  // namespace talvorin::backends::layout
