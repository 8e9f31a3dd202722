/*
 * Carries commands and replies over one socket shared by several calling threads. A command's
 * inbox is registered under a new id before the command is written; a detached reader thread cuts
 * the incoming bytes into messages and pushes each into the inbox registered for its id or
 * session. Callers block on their inbox until a message comes, the deadline passes or the
 * connection closes. Inboxes are borrowed pointers guarded by routes_mutex_, so each must be
 * forgotten before it is destroyed. write_mutex_ separately keeps commands whole on the stream.
 */
#include "backends/html-renderer/devtools_connection.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <thread>

namespace talvorin::backends::chromium {

void Inbox::push(Json message) {
  {
    std::lock_guard lock(mutex_);
    messages_.push_back(std::move(message));
  }
  arrived_.notify_all();
}

void Inbox::close(const std::string& why) {
  {
    std::lock_guard lock(mutex_);
    // The first reason is kept; a later close only wakes the waiters again.
    if (!closed_) closed_ = why;
  }
  arrived_.notify_all();
}

std::optional<Json> Inbox::pop(Clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  arrived_.wait_until(lock, deadline, [this] { return !messages_.empty() || closed_; });
  // Queued messages go out before the closing is reported, so an answer that came just before the
  // end is not lost.
  if (!messages_.empty()) {
    Json message = std::move(messages_.front());
    messages_.pop_front();
    return message;
  }
  if (closed_) throw BrowserGone(*closed_);
  return std::nullopt;
}

// The reader is waited for, not joined: the connection of the browser in use lives
// as long as the process, and a thread never joined would be left over at its exit.
DevToolsConnection::DevToolsConnection(int fd) : fd_(fd) {
  std::promise<void> ended;
  // Taken before the thread starts, because the promise moves into it. The thread touches no
  // member after set_value(), so the destructor may go on from there.
  reader_ended_ = ended.get_future();
  std::thread([this, ended = std::move(ended)]() mutable {
    read_loop();
    ended.set_value();
  }).detach();
}

DevToolsConnection::~DevToolsConnection() {
  close("Chromium was stopped");
  // The descriptor is closed only after the reader has ended; otherwise its number could be reused
  // while the reader still reads from it.
  reader_ended_.wait();
  ::close(fd_);
}

void DevToolsConnection::close(const std::string& why) {
  ::shutdown(fd_, SHUT_RDWR);  // wakes the reader, which closes every inbox
  // alive_ changes under the lock that send() and listen() hold to check it, so an inbox is either
  // registered in time to be closed here or its owner learns at once.
  std::lock_guard lock(routes_mutex_);
  alive_ = false;
  for (auto& [id, inbox] : calls_) inbox->close(why);
  for (auto& [session, inbox] : sessions_) inbox->close(why);
}

int DevToolsConnection::send(std::string_view method, const Json& params, const std::string& session,
                             Inbox* answer_to, Clock::time_point deadline) {
  const int id = next_id_++;
  Json message = {{"id", id}, {"method", method}, {"params", params}};
  if (!session.empty()) message["sessionId"] = session;
  // Invalid UTF-8 is replaced instead of throwing. JSON escapes a NUL inside strings, so the one
  // appended below is the only one in the command.
  std::string text = message.dump(-1, ' ', false, Json::error_handler_t::replace);
  text.push_back('\0');
  // Registered before writing, since the answer can arrive before this method returns. The entry
  // outlives the answer: whoever passed answer_to must call forget_call().
  if (answer_to) {
    std::lock_guard lock(routes_mutex_);
    if (!alive_) throw BrowserGone("Chromium is not running");
    calls_[id] = answer_to;
  }

  // Waited for by the system clock: a timed lock by the steady clock (pthread's
  // clocklock) is one that ThreadSanitizer cannot see, and takes for no lock at all.
  std::unique_lock write_lock(write_mutex_,
                              std::chrono::system_clock::now() +
                                  std::chrono::duration_cast<std::chrono::system_clock::duration>(deadline - Clock::now()));
  // Nothing has been written yet, so only this command fails and the connection stays open.
  if (!write_lock) {
    forget_call(id);
    throw BrowserGone("Chromium does not read its commands");
  }
  std::size_t written = 0;
  while (written < text.size()) {
    // MSG_DONTWAIT makes a full socket report EAGAIN instead of blocking past the deadline;
    // MSG_NOSIGNAL makes a vanished reader an error instead of a SIGPIPE.
    ssize_t n = ::send(fd_, text.data() + written, text.size() - written, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      written += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      pollfd p{fd_, POLLOUT, 0};
      if (left > 0 && ::poll(&p, 1, static_cast<int>(left)) >= 0) continue;
    }
    // A half-written command leaves the stream unusable.
    write_lock.unlock();
    forget_call(id);
    close("Chromium does not read its commands");
    throw BrowserGone("Chromium does not read its commands");
  }
  return id;
}

Json DevToolsConnection::call(std::string_view method, const Json& params, Clock::time_point deadline) {
  // Lives on the stack, so each way out below forgets the call first, or dispatch() could push
  // into a dead object. When send() throws, no registration is left.
  Inbox inbox;
  const int id = send(method, params, {}, &inbox, deadline);
  for (;;) {
    std::optional<Json> message;
    try {
      message = inbox.pop(deadline);
    } catch (...) {
      forget_call(id);
      throw;
    }
    if (!message) {
      forget_call(id);
      throw BrowserGone("Chromium did not answer " + std::string(method));
    }
    if (route_of(*message).call_id != id) continue;
    forget_call(id);
    return result_of(method, *message);
  }
}

const Json& member(const Json& object, std::string_view key) {
  // A shared null lets lookups be chained without checks. A found value is returned by reference
  // into the object, so it lasts no longer than that object.
  static const Json kNothing;
  if (!object.is_object()) return kNothing;
  const auto found = object.find(key);
  return found == object.end() ? kNothing : *found;
}

std::string text_of(const Json& object, std::string_view key) {
  const Json& value = member(object, key);
  return value.is_string() ? value.get<std::string>() : std::string();
}

bool flag_of(const Json& object, std::string_view key) {
  const Json& value = member(object, key);
  return value.is_boolean() && value.get<bool>();
}

Route route_of(const Json& message) {
  Route route;
  const Json& id = member(message, "id");
  if (id.is_number_integer()) {
    const auto value = id.get<std::int64_t>();
    // An id outside int's range leaves the route empty; narrowed blindly, 4294967297 would become
    // 1 and reach another caller.
    if (value >= 0 && value <= std::numeric_limits<int>::max()) route.call_id = static_cast<int>(value);
    return route;
  }
  if (!id.is_null()) return route;  // an answer to nothing we sent
  route.session = text_of(message, "sessionId");
  // A page that crashed or was closed from elsewhere: tell its waiter.
  if (text_of(message, "method") == "Target.detachedFromTarget")
    route.session = text_of(member(message, "params"), "sessionId");
  return route;
}

Json result_of(std::string_view method, const Json& answer) {
  if (const Json& error = member(answer, "error"); !error.is_null()) {
    std::string why = text_of(error, "message");
    throw std::runtime_error(std::string(method) + ": " + (why.empty() ? "failed" : why));
  }
  const Json& result = member(answer, "result");
  return result.is_object() ? result : Json::object();
}

void DevToolsConnection::listen(const std::string& session, Inbox* inbox) {
  std::lock_guard lock(routes_mutex_);
  // On a closed connection the first pop() then throws at once instead of waiting for its
  // deadline.
  if (!alive_) inbox->close("Chromium is not running");
  sessions_[session] = inbox;
}

void DevToolsConnection::forget_session(const std::string& session) {
  std::lock_guard lock(routes_mutex_);
  sessions_.erase(session);
}

void DevToolsConnection::forget_call(int id) {
  std::lock_guard lock(routes_mutex_);
  calls_.erase(id);
}

void MessageSplitter::add(std::string_view bytes, const std::function<void(Json)>& take) {
  // Bytes kept from earlier hold no NUL, so the search starts at the new ones. With "ab" pending
  // and "c", NUL, "d" added, it starts at 2, finds the NUL at 3, hands over "abc" and keeps "d".
  std::size_t scanned = pending_.size();
  pending_.append(bytes);
  std::size_t start = 0, end;
  while ((end = pending_.find('\0', scanned)) != std::string::npos) {
    // Parsed without exceptions: nothing Chromium sends can end the reader thread,
    // and with it the process.
    Json message = Json::parse(pending_.begin() + static_cast<std::ptrdiff_t>(start),
                               pending_.begin() + static_cast<std::ptrdiff_t>(end), nullptr, false);
    if (!message.is_discarded()) take(std::move(message));
    start = scanned = end + 1;
  }
  pending_.erase(0, start);
}

void DevToolsConnection::read_loop() {
  MessageSplitter messages;
  char chunk[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Routed by total reads: an odd message goes nowhere rather than ending the reader.
    messages.add({chunk, static_cast<std::size_t>(n)}, [this](Json message) { dispatch(std::move(message)); });
  }
  close("Chromium ended unexpectedly");
}

void DevToolsConnection::dispatch(Json message) {
  const Route route = route_of(message);
  // Held during the push as well: once forget_call() or forget_session() returns, no push to that
  // inbox is under way and it may be destroyed. Late answers find no entry and are dropped.
  std::lock_guard lock(routes_mutex_);
  if (route.call_id) {
    if (auto found = calls_.find(*route.call_id); found != calls_.end()) found->second->push(std::move(message));
  } else if (!route.session.empty()) {
    if (auto found = sessions_.find(route.session); found != sessions_.end()) found->second->push(std::move(message));
  }
}

}  // namespace talvorin::backends::chromium
