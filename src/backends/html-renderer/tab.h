// One Chromium tab attached as a page session. A tab that printed its page goes
// back to its browser's idle tabs and serves the next page: opening a tab costs
// about as much as loading a page.
#pragma once

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "backends/html-renderer/devtools_connection.h"
#include "backends/html-renderer/local_files.h"
#include "backends/html-renderer/page_request.h"

namespace talvorin::backends::chromium {

class Browser;

// The page did not get where it was awaited before its deadline.
struct PageLate : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Tab {
 public:
  // Opens and attaches a tab; throws BrowserGone when Chromium does not answer.
  static std::unique_ptr<Tab> open(Browser& browser);
  ~Tab();  // closes the tab
  Tab(const Tab&) = delete;
  Tab& operator=(const Tab&) = delete;

  // Starts a new page (the request lives until the page is printed): what the tab
  // had queued is dropped. The request's document answers the first document the
  // tab asks for; anything else the page asks for loads only from the request's
  // folder. Scripts run or not as the request says.
  void begin(const PageRequest& request);

  // Sends a command to the page and waits for its answer, serving the page's
  // requests and dialogs meanwhile; throws PageLate(late) at the deadline.
  Json call(std::string_view method, const Json& params, Clock::time_point deadline, const std::string& late);
  // Waits until the document of this navigation has loaded.
  void wait_for_load(const std::string& loader_id, Clock::time_point deadline, const std::string& late);
  // Whether the page runs a command within the time: one whose script never ends
  // does not.
  bool answers_within(std::chrono::milliseconds time);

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
  const PageRequest* request_ = nullptr;
  std::optional<LocalFilePolicy> policy_;
  bool served_ = false;
  bool left_ = false;  // the page tried to leave for an address it may not load
  bool scripts_disabled_ = false;
};

}  // namespace talvorin::backends::chromium
