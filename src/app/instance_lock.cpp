#include "app/instance_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>

namespace talvorin::app {

namespace {

constexpr std::size_t kMostRead = 64;  // far more than any process id

struct LockContent {
  std::string text;  // cut at kMostRead + 1 bytes
  dev_t device;
  ino_t inode;
};

// The file's text, read without following a link; nothing when it is not a regular
// file (a FIFO would block the start) or cannot be read.
std::optional<LockContent> read_lock(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::optional<LockContent> out;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    char buffer[kMostRead + 1];
    std::string text;
    ssize_t n = 0;
    while (text.size() <= kMostRead && (n = ::read(fd, buffer, sizeof buffer)) != 0) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      text.append(buffer, n);
    }
    if (n == 0 || text.size() > kMostRead) out = LockContent{std::move(text), st.st_dev, st.st_ino};
  }
  ::close(fd);
  return out;
}

std::string trimmed(const std::string& text) {
  const char* blanks = " \t\n\r\f\v";
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool is_whole_number(const std::string& text) {
  const std::size_t start = (text[0] == '+' || text[0] == '-') ? 1 : 0;
  if (start == text.size()) return false;
  for (std::size_t i = start; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

// A whole number that can be a process id: 0 and negative numbers would make kill()
// signal process groups, and an id past the range names no process.
std::optional<pid_t> process_id(const std::string& number) {
  if (number[0] == '-' || number.size() > 10) return std::nullopt;
  const long long value = std::strtoll(number.c_str(), nullptr, 10);
  if (value <= 0 || value > INT_MAX) return std::nullopt;
  return static_cast<pid_t>(value);
}

// Deletes the entry at path only while it is the file that was read; true when the
// path is free afterwards.
bool delete_if_same(const std::string& path, dev_t device, ino_t inode) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  if (st.st_dev != device || st.st_ino != inode) return false;
  return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

InstanceLock* g_released_at_exit = nullptr;

}  // namespace

bool process_exists(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

InstanceLock::~InstanceLock() {
  if (g_released_at_exit == this) g_released_at_exit = nullptr;
  release();
}

InstanceLock::Answer InstanceLock::check_and_create(const std::string& temp_dir) {
  if (temp_dir.empty()) return Answer::MayStart;
  path_ = temp_dir + (temp_dir.back() == '/' ? "" : "/") + kFileName;
  if (create()) return Answer::MayStart;
  // Without a lock file, but not kept from starting by an unusable temporary folder.
  if (errno != EEXIST) return Answer::MayStart;

  const std::optional<LockContent> found = read_lock(path_);
  if (!found) return Answer::AnotherInstance;
  // Far longer than an id: no owner wrote it.
  const std::string content = found->text.size() > kMostRead ? "?" : trimmed(found->text);
  // Empty: the owner has made the file and not yet written its id.
  if (content.empty()) return Answer::AnotherInstance;

  int attempts = 1;
  if (is_whole_number(content)) {
    const std::optional<pid_t> pid = process_id(content);
    // Our own id was written by an earlier process that had it and is gone.
    if (pid && *pid != ::getpid() && process_exists(*pid)) return Answer::AnotherInstance;
    attempts = 2;
  }
  while (attempts-- > 0)
    if (replace_stale(found->device, found->inode)) return Answer::MayStart;
  return Answer::AnotherInstance;
}

bool InstanceLock::create() {
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd_ < 0) return false;
  const std::string id = std::to_string(::getpid());
  ssize_t written;
  do written = ::write(fd_, id.data(), id.size());
  while (written < 0 && errno == EINTR);
  if (written == static_cast<ssize_t>(id.size())) return true;
  // A lock without its id would keep every later start out.
  const int saved = errno;
  struct stat st {};
  if (::fstat(fd_, &st) == 0) delete_if_same(path_, st.st_dev, st.st_ino);
  ::close(fd_);
  fd_ = -1;
  errno = saved ? saved : EIO;
  return false;
}

bool InstanceLock::replace_stale(dev_t device, ino_t inode) {
  return delete_if_same(path_, device, inode) && create();
}

void InstanceLock::release() {
  if (fd_ < 0) return;
  struct stat st {};
  if (::fstat(fd_, &st) == 0) delete_if_same(path_, st.st_dev, st.st_ino);
  ::close(fd_);
  fd_ = -1;
}

void InstanceLock::release_at_exit() {
  // Both ways out: a signal or a close during a conversion ends by quick_exit.
  static const auto release = [] {
    if (g_released_at_exit) g_released_at_exit->release();
  };
  static const bool registered = std::atexit(release) == 0 && std::at_quick_exit(release) == 0;
  (void)registered;
  g_released_at_exit = this;
}

}  // namespace talvorin::app
