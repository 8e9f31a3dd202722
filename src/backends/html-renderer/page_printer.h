// Printing one page in a tab of its own: open a tab, load the page, print it to a
// PDF file, close the tab. Tabs of concurrent conversions work side by side.
#pragma once

#include <chrono>
#include <stdexcept>
#include <string>

#include "backends/html-renderer/browser.h"
#include "backends/html-renderer/page_request.h"

namespace talvorin::backends::chromium {

struct Deadlines {
  std::chrono::milliseconds load;   // from the start until the page has loaded and its scripts let it go
  std::chrono::milliseconds print;  // then until the PDF is written
};

// The page's scripts never ended, so it did not load in time: it may print with
// scripts off.
struct ScriptsNeverEnd : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Throws std::runtime_error when the page cannot be loaded or printed in time,
// ScriptsNeverEnd when its scripts held it up, and BrowserGone when Chromium ended
// or stopped answering.
void print_page(Browser& browser, const PageRequest& request, const std::string& output_path,
                const Deadlines& deadlines);

}  // namespace talvorin::backends::chromium
