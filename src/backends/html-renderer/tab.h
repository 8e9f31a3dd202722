// One Chromium tab attached as a page session. A tab that printed its page goes
// back to its browser's idle tabs and serves the next page: opening a tab costs
// about as much as loading a page.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string_view>
#include <string>

#include "backends/html-renderer/devtools_connection.h"

namespace talvorin::backends::chromium {

class Browser;

class Tab {
 public:
  // Opens and attaches a tab; throws BrowserGone when Chromium does not answer.
  static std::unique_ptr<Tab> open(Browser& browser);
  ~Tab();  // closes the tab
  Tab(const Tab&) = delete;
  Tab& operator=(const Tab&) = delete;

  // Starts a new page: what the tab had queued is dropped. When document is set,
  // the first document the tab asks for is answered with it.
  void begin(const std::string* document, const std::string& mime_type);

  // Sends a command to the page and waits for its answer, serving the page's
  // requests and dialogs meanwhile; throws runtime_error(late) at the deadline.
  Json call(std::string_view method, const Json& params, Clock::time_point deadline, const std::string& late);
  // Waits until the document of this navigation has loaded.
  void wait_for_load(const std::string& loader_id, Clock::time_point deadline, const std::string& late);

 private:
  explicit Tab(Browser& browser) : browser_(browser) {}
  std::optional<Json> next(Clock::time_point deadline, const std::string& late);
  void send(std::string_view method, const Json& params);
  void serve(const Json& params);
  void close();

  Browser& browser_;
  std::string target_;
  std::string session_;
  Inbox inbox_;
  std::deque<Json> events_;
  const std::string* document_ = nullptr;
  std::string mime_type_;
  bool served_ = false;
};

}  // namespace talvorin::backends::chromium
