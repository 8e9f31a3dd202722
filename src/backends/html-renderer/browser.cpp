#include "backends/html-renderer/browser.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "backends/html-renderer/tab.h"
#include "common/child_process.h"

namespace talvorin::backends::chromium {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kProfilePrefix = "talvorin-chromium.";
constexpr std::size_t kMostIdleTabs = 4;  // as many as conversions usually overlap

// Profile folders in use; removed at exit (by exit() or quick_exit()), after their
// Chromium is gone. None is made once the exit has begun.
std::mutex g_profiles_mutex;
bool g_exiting = false;
std::set<std::string>& profiles() {
  static auto* set = new std::set<std::string>();
  return *set;
}

// With the profiles' lock held: one removal at a time, so that the exit never
// meets a folder half removed by a conversion thread (and gives up on it). Chromium's
// crash handler leaves its group for a session of its own and would outlive
// Chromium a little, tidying the profile while we remove it: it goes first.
void remove_profile_folder(const std::string& dir) {
  child::kill_strays(dir, std::chrono::seconds(2));
  std::error_code ec;
  fs::remove_all(dir, ec);
}

void remove_profiles_at_exit() {
  {
    std::lock_guard lock(g_profiles_mutex);
    g_exiting = true;
  }
  child::kill_all();
  std::lock_guard lock(g_profiles_mutex);
  for (const auto& dir : profiles()) remove_profile_folder(dir);
  profiles().clear();
}

// Folders left by a run that was killed: their owner (named in the folder) is gone.
void remove_stale_profiles(const fs::path& temp) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(temp, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(kProfilePrefix, 0) != 0) continue;
    const pid_t owner = static_cast<pid_t>(std::atol(name.c_str() + kProfilePrefix.size()));
    if (owner > 0 && ::kill(owner, 0) != 0 && errno == ESRCH) fs::remove_all(entry.path(), ec);
  }
}

std::string make_profile() {
  const fs::path temp = fs::temp_directory_path();
  static std::once_flag cleaned;
  std::call_once(cleaned, [&] {
    remove_stale_profiles(temp);
    std::atexit(remove_profiles_at_exit);
    std::at_quick_exit(remove_profiles_at_exit);
  });
  std::string pattern = (temp / (std::string(kProfilePrefix) + std::to_string(::getpid()) + ".XXXXXX")).string();
  std::lock_guard lock(g_profiles_mutex);
  if (g_exiting) throw std::runtime_error("Chromium is not started: the program is ending");
  if (!::mkdtemp(pattern.data()))
    throw std::runtime_error("cannot create a folder for Chromium: " + std::string(std::strerror(errno)));
  profiles().insert(pattern);
  return pattern;
}

void remove_profile(const std::string& dir) {
  std::lock_guard lock(g_profiles_mutex);
  remove_profile_folder(dir);
  profiles().erase(dir);
}

// Chromium's shared memory lives in /dev/shm; where that is small it crashes, so it
// is sent to the temporary folder instead (as Debian's launcher does).
bool shared_memory_is_small() {
  struct statvfs st{};
  if (::statvfs("/dev/shm", &st) != 0) return true;
  return static_cast<double>(st.f_bavail) * st.f_frsize < 3.8e9;
}

std::vector<std::string> arguments(const std::string& executable, const std::string& profile) {
  std::vector<std::string> args = {
      executable,
      "--headless",
      "--disable-gpu",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--user-data-dir=" + profile,
      "--remote-debugging-pipe",
      // Offline: no name resolves (IP addresses and localhost included) and no proxy
      // is asked, so nothing outside this machine's files is fetched.
      "--host-resolver-rules=MAP * ~NOTFOUND",
      "--no-proxy-server",
      "--disable-extensions",
      "--disable-default-apps",
      "--no-default-browser-check",
      "--disable-crash-reporter",
      "--mute-audio",
      // Our tabs are never shown: nothing may slow them down as background tabs.
      "--disable-renderer-backgrounding",
      "--disable-background-timer-throttling",
      "--disable-backgrounding-occluded-windows",
      "about:blank",
  };
  // The sandbox cannot run as root; for everybody else it stays on.
  if (::geteuid() == 0) args.insert(args.end() - 1, "--no-sandbox");
  if (shared_memory_is_small()) args.insert(args.end() - 1, "--disable-dev-shm-usage");
  return args;
}

}  // namespace

std::shared_ptr<Browser> Browser::start(const std::string& executable) {
  std::shared_ptr<Browser> browser(new Browser());
  browser->profile_ = make_profile();
  browser->empty_folder_ = browser->profile_ + "/empty";
  fs::create_directory(browser->empty_folder_);

  int sockets[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0)
    throw std::runtime_error("socketpair: " + std::string(std::strerror(errno)));
  try {
    // Chromium reads commands on fd 3 and writes answers on fd 4: one socket serves both.
    // Everything Chromium writes (its temporary files, crash reports, caches) stays
    // in the profile folder, which goes when it ends.
    const std::string& profile = browser->profile_;
    for (const char* sub : {"/tmp", "/config", "/cache"}) fs::create_directory(profile + sub);
    browser->pid_ = child::spawn({arguments(executable, profile),
                                  {{3, sockets[1]}, {4, sockets[1]}},
                                  {{"TMPDIR", profile + "/tmp"},
                                   {"XDG_CONFIG_HOME", profile + "/config"},
                                   {"XDG_CACHE_HOME", profile + "/cache"}}});
  } catch (...) {
    ::close(sockets[0]);
    ::close(sockets[1]);
    throw;
  }
  ::close(sockets[1]);
  browser->connection_ = std::make_unique<DevToolsConnection>(sockets[0]);
  return browser;
}

Browser::~Browser() {
  if (pid_ > 0) child::stop(pid_);
  if (connection_) connection_->close("Chromium was stopped");
  idle_tabs_.clear();   // nothing to close in a stopped Chromium
  connection_.reset();
  if (!profile_.empty()) remove_profile(profile_);
}

bool Browser::alive() {
  if (!connection_ || !connection_->alive()) return false;
  if (child::has_ended(pid_)) {
    pid_ = -1;
    connection_->close("Chromium ended unexpectedly");
    return false;
  }
  return true;
}

void Browser::open_tabs_early(std::size_t count) {
  std::lock_guard lock(idle_mutex_);
  for (count = std::min(count, kMostIdleTabs); idle_tabs_.size() + opening_early_ < count; ++opening_early_) {
    std::thread([browser = shared_from_this()] {
      std::unique_ptr<Tab> tab;
      try {
        tab = Tab::open(*browser);
      } catch (const std::exception&) {
        // A Chromium that does not start is the first page's to find and report.
      }
      {
        std::lock_guard lock(browser->idle_mutex_);
        --browser->opening_early_;
        if (tab && browser->connection_->alive()) browser->idle_tabs_.push_back(std::move(tab));
      }
      browser->idle_changed_.notify_all();
      tab.reset();  // closed outside the lock: closing waits for Chromium
    }).detach();
  }
}

std::unique_ptr<Tab> Browser::take_idle_tab() {
  std::unique_lock lock(idle_mutex_);
  idle_changed_.wait(lock, [&] { return !idle_tabs_.empty() || opening_early_ == 0; });
  if (idle_tabs_.empty()) return nullptr;
  auto tab = std::move(idle_tabs_.back());
  idle_tabs_.pop_back();
  return tab;
}

void Browser::keep_idle(std::unique_ptr<Tab> tab) {
  {
    std::lock_guard lock(idle_mutex_);
    if (idle_tabs_.size() < kMostIdleTabs && connection_->alive()) {
      idle_tabs_.push_back(std::move(tab));
      return;
    }
  }
  tab.reset();  // closed outside the lock: closing waits for Chromium
}

void Browser::abandon(const std::string& why) {
  if (connection_) connection_->close(why);
}

}  // namespace talvorin::backends::chromium
