// One running headless Chromium and the DevTools connection to it.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "backends/html-renderer/devtools_connection.h"

namespace talvorin::backends::chromium {

class Tab;

class Browser : public std::enable_shared_from_this<Browser> {
 public:
  // Starts Chromium with a fresh profile folder of its own. It is ready once it
  // answers: the first command waits for it.
  static std::shared_ptr<Browser> start(const std::string& executable);
  // Kills Chromium and everything it started, and removes its profile folder.
  ~Browser();
  Browser(const Browser&) = delete;
  Browser& operator=(const Browser&) = delete;

  DevToolsConnection& connection() { return *connection_; }
  // False once Chromium has ended or was given up as hung.
  bool alive();
  // Gives up a Chromium that no longer answers; the next page starts a new one.
  void abandon(const std::string& why);
  // A folder of our own that stays empty: pages without a base folder live there,
  // so that their relative addresses lead nowhere.
  const std::string& empty_folder() const { return empty_folder_; }

  // True once Chromium has answered a command: it has started.
  bool has_answered() const { return answered_; }
  void note_answered() { answered_ = true; }

  // Opens up to `count` tabs in the background (each starts a page process of
  // Chromium's, which takes as long as Chromium's own start), kept for the next pages.
  void open_tabs_early(std::size_t count);

  // A tab that printed its page, or was opened early, for the next page; null when
  // there is none. Waits for a tab still being opened early: it is ready sooner
  // than a new one.
  std::unique_ptr<Tab> take_idle_tab();
  void keep_idle(std::unique_ptr<Tab> tab);

 private:
  Browser() = default;

  pid_t pid_ = -1;
  std::string profile_;
  std::string empty_folder_;
  std::unique_ptr<DevToolsConnection> connection_;
  std::atomic<bool> answered_{false};
  std::mutex idle_mutex_;
  std::condition_variable idle_changed_;
  std::size_t opening_early_ = 0;
  std::vector<std::unique_ptr<Tab>> idle_tabs_;
};

}  // namespace talvorin::backends::chromium
