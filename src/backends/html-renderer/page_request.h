// What one page to print is: where it lives, what it may load, whether its scripts run.
#pragma once

#include <optional>
#include <string>

namespace talvorin::backends::chromium {

struct PageRequest {
  std::string url;  // a file:// address
  // When set, the tab is handed this document as if it were the file at url: its
  // relative addresses resolve against url's folder, and nothing is written there.
  std::optional<std::string> document;
  std::string mime_type = "text/html";
  bool presentational_hints = true;
  // The folder whose files (and those below it) the page may load; nothing else on
  // this machine.
  std::string folder;
  bool scripts = true;
};

}  // namespace talvorin::backends::chromium
