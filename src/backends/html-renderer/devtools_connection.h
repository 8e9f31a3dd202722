// The DevTools protocol over Chromium's --remote-debugging-pipe: JSON messages ended
// by a NUL byte, commands one way, answers and events the other. One reader thread
// hands each answer to the inbox of the caller that waits for it, and each event of
// a page session to that session's inbox.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace talvorin::backends::chromium {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// The browser is gone or no longer answers: the page may do better on a fresh one.
struct BrowserGone : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Messages for one waiter, in the order they came.
class Inbox {
 public:
  void push(Json message);
  void close(const std::string& why);
  // The next message, or nothing at the deadline; throws BrowserGone once closed.
  std::optional<Json> pop(Clock::time_point deadline);

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<Json> messages_;
  std::optional<std::string> closed_;
};

// Reading a message never fails: a part that is missing, or not of the kind the
// protocol names, reads as empty. Messages come from another program, and one odd
// message must not end this one.
const Json& member(const Json& object, std::string_view key);  // null when absent
std::string text_of(const Json& object, std::string_view key);  // "" when absent
bool flag_of(const Json& object, std::string_view key);         // false when absent

// Where a message goes: the answer to the command with call_id, or an event of a
// page session; neither when it names none.
struct Route {
  std::optional<int> call_id;
  std::string session;
};
Route route_of(const Json& message);

// The result in Chromium's answer to a command (an object, perhaps empty); throws
// runtime_error with Chromium's error text when the command failed.
Json result_of(std::string_view method, const Json& answer);

// The messages in what is read from the pipe, however the reads cut it: each
// NUL-ended message that parses goes to take, one that does not is dropped, and the
// start of the next waits for the rest.
class MessageSplitter {
 public:
  void add(std::string_view bytes, const std::function<void(Json)>& take);

 private:
  std::string pending_;  // never holds a NUL
};

class DevToolsConnection {
 public:
  // Takes the socket whose other end is Chromium's fds 3 and 4.
  explicit DevToolsConnection(int fd);
  ~DevToolsConnection();
  DevToolsConnection(const DevToolsConnection&) = delete;
  DevToolsConnection& operator=(const DevToolsConnection&) = delete;

  bool alive() const { return alive_; }

  // Sends a command (to a page session when session is not empty). Its answer goes
  // to answer_to, or nowhere when that is null. Returns the command's id.
  int send(std::string_view method, const Json& params, const std::string& session, Inbox* answer_to,
           Clock::time_point deadline);
  // Sends a command and waits for its answer; the result, or throws runtime_error
  // with Chromium's error text, or BrowserGone. Events on answer_to are dropped.
  Json call(std::string_view method, const Json& params, Clock::time_point deadline);

  // Events of a page session go to inbox until forgotten.
  void listen(const std::string& session, Inbox* inbox);
  void forget_session(const std::string& session);
  void forget_call(int id);

  // Closes the connection: every waiter fails with BrowserGone.
  void close(const std::string& why);

 private:
  void read_loop();
  void dispatch(Json message);

  int fd_;
  std::atomic<bool> alive_{true};
  std::atomic<int> next_id_{1};
  std::timed_mutex write_mutex_;
  std::mutex routes_mutex_;
  std::map<int, Inbox*> calls_;
  std::map<std::string, Inbox*> sessions_;
  std::future<void> reader_ended_;
};

}  // namespace talvorin::backends::chromium
