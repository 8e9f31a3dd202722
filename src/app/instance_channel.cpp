/*
 * Passes file paths from a later start to the running process, one connection per message. On the
 * receiving side start() prepares the socket, the constructor launches a thread in serve(), and
 * answer() reads, decodes, delivers and confirms. On the sending side send_to_running_instance()
 * connects, writes, half-closes and waits for the confirmation. No length is sent: both directions
 * end by closing, so the sender's shutdown and the server's close are part of the protocol. The
 * destructor reaches the thread through a pipe.
 */
#include "app/instance_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

namespace talvorin::app {

namespace {

using Clock = std::chrono::steady_clock;

// The length is given because a plain C string would stop at the NUL: 15 visible characters plus
// the NUL make 16. That NUL keeps a longer version number from matching as a prefix.
constexpr std::string_view kGreeting{"TALVORIN-OPEN/1\0", 16};
constexpr std::string_view kTaken = "OK";
// How long one sender may take to say its piece; the server serves one at a time.
constexpr std::chrono::milliseconds kSenderPatience{2000};

bool make_address(const std::string& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  // The path needs room for its final NUL, so one exactly as long as sun_path is refused too
  // rather than cut to a different name.
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

bool peer_is_this_user(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
}

int milliseconds_until(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  // Never negative, since poll() takes a negative timeout as waiting forever; 0 makes it look once
  // and return.
  return left > 0 ? static_cast<int>(left) : 0;
}

// Reads until the other end stops writing; nothing past the deadline or over limit bytes.
std::optional<std::string> read_all(int fd, std::size_t limit, Clock::time_point deadline) {
  std::string data;
  char buffer[16384];
  for (;;) {
    // The wait is worked out anew from the fixed deadline, so an interrupted poll() does not start
    // the full patience again.
    pollfd ready{fd, POLLIN, 0};
    const int polled = ::poll(&ready, 1, milliseconds_until(deadline));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) return std::nullopt;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return data;
    // Checked before appending, so data never grows beyond limit. With a limit of 2, "OK" passes
    // and a third byte refuses the whole reply.
    if (data.size() + n > limit) return std::nullopt;
    data.append(buffer, n);
  }
}

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    // MSG_NOSIGNAL turns a reader that has gone into an error return; otherwise SIGPIPE could end
    // the process. send() may take just part of the data, hence the loop.
    const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(n);
  }
  return true;
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Gives up ownership: the destructor then finds -1 and closes nothing. start() uses it to pass
  // the listening socket to the server.
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

}  // namespace

std::string private_runtime_dir(const char* xdg_runtime_dir, const std::string& temp_dir) {
  std::string dir;
  if (xdg_runtime_dir && xdg_runtime_dir[0] == '/')
    dir = std::string(xdg_runtime_dir) + "/talvorin";
  else if (!temp_dir.empty())
    dir = temp_dir + "/talvorin-" + std::to_string(::getuid());
  else
    return {};
  ::mkdir(dir.c_str(), 0700);
  // The result of mkdir() is not needed: it fails normally when the folder exists, and this check
  // decides either way. Mode 0700 leaves 0 under the mask 077 and passes; 0750 leaves 050 and is
  // refused.
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077))
    return {};
  return dir;
}

std::string instance_socket_path(const std::string& private_dir) {
  return private_dir.empty() ? std::string() : private_dir + "/instance.sock";
}

// For "/a" the message is 16 + 2 + 1 = 19 bytes. No paths give the bare greeting, which
// decode_paths accepts as an empty list, so a start without files can still reach the receiver.
std::string encode_paths(const std::vector<std::string>& paths) {
  std::string message(kGreeting);
  for (const std::string& path : paths) {
    message += path;
    message += '\0';
  }
  return message;
}

std::optional<std::vector<std::string>> decode_paths(const std::string& message) {
  if (message.size() > kMostMessageBytes || message.compare(0, kGreeting.size(), kGreeting) != 0)
    return std::nullopt;
  std::vector<std::string> paths;
  std::size_t start = kGreeting.size();
  while (start < message.size()) {
    const std::size_t end = message.find('\0', start);
    // One bad path refuses the whole message, so the receiver never gets part of a list.
    if (end == std::string::npos) return std::nullopt;
    std::string path = message.substr(start, end - start);
    if (path.empty() || path[0] != '/') return std::nullopt;
    paths.push_back(std::move(path));
    start = end + 1;
  }
  return paths;
}

std::unique_ptr<InstanceServer> InstanceServer::start(const std::string& socket_path, Receiver receiver) {
  sockaddr_un address;
  if (!make_address(socket_path, address)) return nullptr;
  Fd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (listener.get() < 0) return nullptr;
  // Only one instance gets this far, so a socket file already there is a dead one's.
  struct stat st {};
  // Something other than a socket is left alone; bind() then fails on it and no server starts.
  if (::lstat(socket_path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) ::unlink(socket_path.c_str());
  if (::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return nullptr;
  ::chmod(socket_path.c_str(), 0600);
  // Connections are refused until this call, so the mode is already set when the first one gets
  // in.
  if (::listen(listener.get(), 8) != 0) {
    ::unlink(socket_path.c_str());
    return nullptr;
  }
  int wake[2];
  if (::pipe2(wake, O_CLOEXEC) != 0) {
    ::unlink(socket_path.c_str());
    return nullptr;
  }
  return std::unique_ptr<InstanceServer>(
      new InstanceServer(socket_path, listener.release(), wake, std::move(receiver)));
}

// Members are initialised in the order of their declaration, and thread_ is declared last: serve()
// starts at once and needs the descriptors and the receiver in place.
InstanceServer::InstanceServer(std::string socket_path, int listen_fd, int wake_fd[2], Receiver receiver)
    : socket_path_(std::move(socket_path)),
      listen_fd_(listen_fd),
      wake_read_(wake_fd[0]),
      wake_write_(wake_fd[1]),
      receiver_(std::move(receiver)),
      thread_([this] { serve(); }) {}

InstanceServer::~InstanceServer() {
  const char stop = 0;
  while (::write(wake_write_, &stop, 1) < 0 && errno == EINTR) {
  }
  // The descriptors are closed after the join because the thread still uses them. The join also
  // waits for a message being served, so a receiver that waits for the destroying thread would
  // deadlock.
  thread_.join();
  ::unlink(socket_path_.c_str());
  ::close(listen_fd_);
  ::close(wake_read_);
  ::close(wake_write_);
}

void InstanceServer::serve() {
  for (;;) {
    pollfd ready[2] = {{listen_fd_, POLLIN, 0}, {wake_read_, POLLIN, 0}};
    if (::poll(ready, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Looked at before the listening socket, so stopping goes ahead of senders still queued.
    if (ready[1].revents) return;
    // A failed accept just leads to the next turn. Leaving the turn closes the connection, which
    // is the end of data that the sender's read_all waits for.
    Fd connection(::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC));
    if (connection.get() >= 0) answer(connection.get());
  }
}

void InstanceServer::answer(int connection) {
  if (!peer_is_this_user(connection)) return;
  const auto message = read_all(connection, kMostMessageBytes, Clock::now() + kSenderPatience);
  if (!message) return;
  auto paths = decode_paths(*message);
  if (!paths) return;
  // Delivered before the confirmation, so "OK" means the receiver has returned. The earlier
  // returns send nothing, which the sender takes as a refusal.
  receiver_(std::move(*paths));
  write_all(connection, kTaken);
}

bool send_to_running_instance(const std::string& socket_path, const std::vector<std::string>& paths,
                              std::chrono::milliseconds patience) {
  const std::string message = encode_paths(paths);
  sockaddr_un address;
  if (message.size() > kMostMessageBytes || !make_address(socket_path, address)) return false;
  const auto deadline = Clock::now() + patience;
  for (;;) {
    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0) return false;
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      // The shutdown marks the end of the message; without it the server would keep waiting for
      // more until its patience ran out. The reply can still come back.
      if (!peer_is_this_user(fd.get()) || !write_all(fd.get(), message) || ::shutdown(fd.get(), SHUT_WR) != 0)
        return false;
      const auto answer = read_all(fd.get(), kTaken.size(), deadline);
      return answer && *answer == kTaken;
    }
    // The running instance may not listen yet: it has only just passed the guard.
    const bool worth_waiting = errno == ENOENT || errno == ECONNREFUSED || errno == EAGAIN || errno == EINTR;
    // Tested after an attempt, so a patience of 0 still tries once. Each turn takes a new socket,
    // as one whose connect() failed is not reliably reusable.
    if (!worth_waiting || Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace talvorin::app
