#include "converter/image_vips.h"

#include <mutex>
#include <stdexcept>

namespace talvorin::image {

namespace {

void ignore_log(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

// libvips sets VIPSHOME as it starts, and it starts on a conversion thread, while the
// window's thread may be reading the environment: setenv beside getenv crashes. So the
// variable is set as the program loads, before any thread, and libvips leaves it be.
[[maybe_unused]] const char* const vips_home = vips_guess_prefix("talvorin", "VIPSHOME");

}  // namespace

void start_vips() {
  static std::once_flag once;
  static bool started = false;
  std::call_once(once, [] {
    if (VIPS_INIT("talvorin") != 0) return;
    // Every operation runs once per conversion: caching them would only keep
    // decoded pixels and open files alive after the conversion ends.
    vips_cache_set_max(0);
    // With several workers on one pipeline, libvips can lose a decoder's failure and
    // hand back pixels of a truncated file as if whole. Our loaders read in sequence
    // anyway, and conversions already run on threads of their own.
    vips_concurrency_set(1);
    // HEIC files open through the heif-codec back-end only, so that they open
    // exactly when that back-end is available.
    vips_operation_block_set("VipsForeignLoadHeif", TRUE);
    // Warnings about odd files are not for the user's terminal; failures are
    // reported through the error buffer.
    g_log_set_handler("VIPS", static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO),
                      ignore_log, nullptr);
    started = true;
  });
  if (!started) fail_with_vips_error("cannot start libvips");
}

void fail_with_vips_error(const std::string& fallback) {
  char* raw = vips_error_buffer_copy();
  std::string text = raw ? raw : "";
  g_free(raw);
  // One line per failed layer; the user reads them as one sentence.
  std::string joined;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) joined += (joined.empty() ? "" : "; ") + text.substr(start, end - start);
    start = end + 1;
  }
  throw std::runtime_error(joined.empty() ? fallback : joined);
}

}  // namespace talvorin::image
