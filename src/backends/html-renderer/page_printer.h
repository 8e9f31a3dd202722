// Printing one page in a tab of its own: open a tab, load the page, print it to a
// PDF file, close the tab. Tabs of concurrent conversions work side by side.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "backends/html-renderer/browser.h"

namespace talvorin::backends::chromium {

struct PageRequest {
  std::string url;  // a file:// address
  // When set, the tab is handed this document as if it were the file at url: its
  // relative addresses resolve against url's folder, and nothing is written there.
  std::optional<std::string> document;
  std::string mime_type = "text/html";
  bool presentational_hints = true;
};

struct Deadlines {
  std::chrono::milliseconds load;   // from the start until the page has loaded
  std::chrono::milliseconds print;  // then until the PDF is written
};

// Throws std::runtime_error when the page cannot be loaded or printed in time, and
// BrowserGone when Chromium ended or stopped answering.
void print_page(Browser& browser, const PageRequest& request, const std::string& output_path,
                const Deadlines& deadlines);

}  // namespace talvorin::backends::chromium
