#include "common/child_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace talvorin::child {

namespace {

using Clock = std::chrono::steady_clock;

// The thread that forks every child; it never ends, so PR_SET_PDEATHSIG only fires
// when the whole process goes.
class Launcher {
 public:
  static Launcher& instance() {
    static Launcher* launcher = new Launcher();  // never destroyed: its thread outlives main
    return *launcher;
  }

  template <class F>
  auto run(F job) -> decltype(job()) {
    std::packaged_task<decltype(job())()> task(std::move(job));
    auto result = task.get_future();
    {
      std::lock_guard lock(mutex_);
      jobs_.emplace_back([&task] { task(); });
    }
    wake_.notify_one();
    return result.get();
  }

 private:
  Launcher() { std::thread([this] { loop(); }).detach(); }

  void loop() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return !jobs_.empty(); });
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      job();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
};

// Children not yet reaped; their groups are killed when the process exits. Once
// that has begun no child starts any more: it would outlive the exit.
std::mutex g_children_mutex;
bool g_exiting = false;
std::set<pid_t>& children() {
  static auto* set = new std::set<pid_t>();
  return *set;
}

// How long the exit waits for killed children to be gone: they go within a second
// or two, however busy the machine is.
constexpr std::chrono::seconds kExitWait(5);

void forget(pid_t pid) {
  std::lock_guard lock(g_children_mutex);
  children().erase(pid);
}

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void exec_child(pid_t parent, char* const* argv, char* const* envp,
                             const std::vector<std::pair<int, int>>& fds, int report_fd) {
  int top = 2;  // the highest descriptor number the child is given
  for (const auto& m : fds) top = std::max(top, m.first);
  // Moved above every target, so that no dup2 below lands on it.
  const int report = ::fcntl(report_fd, F_DUPFD_CLOEXEC, top + 1);
  auto fail = [report] {
    int e = errno;
    (void)!::write(report, &e, sizeof e);
    ::_exit(127);
  };
  if (report < 0) ::_exit(127);
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) fail();
  if (::getppid() != parent) ::_exit(127);  // the parent is already gone
  if (::setpgid(0, 0) != 0) fail();
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::signal(SIGPIPE, SIG_DFL);  // an ignored SIGPIPE would be inherited across exec

  // Copies first, then into place: a source may sit on another mapping's target.
  constexpr std::size_t kMaxFds = 8;
  int copies[kMaxFds];
  const std::size_t count = std::min(fds.size(), kMaxFds);
  for (std::size_t i = 0; i < count; ++i)
    if ((copies[i] = ::fcntl(fds[i].second, F_DUPFD_CLOEXEC, top + 1)) < 0) fail();
  for (int fd = 0; fd <= top; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  for (std::size_t i = 0; i < count; ++i)
    if (::dup2(copies[i], fds[i].first) < 0) fail();  // the copy in place is inherited
  // Everything else closes at exec, the error report included.
  if (::close_range(top + 1, ~0U, CLOSE_RANGE_CLOEXEC) != 0)
    for (int fd = top + 1; fd < 4096; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  ::execve(argv[0], argv, envp);
  fail();
  ::_exit(127);
}

pid_t spawn_here(const SpawnRequest& request) {
  std::vector<std::string> args = request.argv;
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e) {
    const std::string_view entry(*e);
    bool replaced = false;
    for (const auto& [name, value] : request.environment)
      replaced |= entry.size() > name.size() && entry.substr(0, name.size()) == name && entry[name.size()] == '=';
    if (!replaced) env_text.emplace_back(entry);
  }
  for (const auto& [name, value] : request.environment) env_text.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);

  const int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null_fd < 0) throw std::runtime_error(std::string("/dev/null: ") + std::strerror(errno));
  std::vector<std::pair<int, int>> fds = request.fds;
  for (int standard : {0, 1, 2}) {
    bool mapped = false;
    for (const auto& m : fds) mapped |= m.first == standard;
    if (!mapped) fds.emplace_back(standard, null_fd);
  }
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    ::close(null_fd);
    throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  }
  static std::once_flag registered;
  std::call_once(registered, [] {
    std::atexit(kill_all);
    std::at_quick_exit(kill_all);
  });
  std::unique_lock lock(g_children_mutex);
  if (g_exiting) {
    for (int fd : {null_fd, report[0], report[1]}) ::close(fd);
    throw std::runtime_error(request.argv[0] + ": not started, the program is ending");
  }
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) exec_child(parent, argv.data(), envp.data(), fds, report[1]);
  const int fork_errno = errno;
  ::close(report[1]);
  ::close(null_fd);
  if (pid < 0) {
    ::close(report[0]);
    throw std::runtime_error(std::string("fork: ") + std::strerror(fork_errno));
  }
  // Also set from this side, so the group exists before anyone signals it.
  ::setpgid(pid, pid);
  int child_errno = 0;
  ssize_t n;
  while ((n = ::read(report[0], &child_errno, sizeof child_errno)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  if (n > 0) {
    ::waitpid(pid, nullptr, 0);
    throw std::runtime_error(request.argv[0] + ": " + std::strerror(child_errno));
  }
  children().insert(pid);
  return pid;
}

// Reaps what is left of a killed group among this process's children (the child
// itself, and its orphans, which come to us as their reaper) until none is left or
// the deadline has passed.
void reap_group(pid_t group, Clock::time_point deadline) {
  for (;;) {
    const pid_t reaped = ::waitpid(-group, nullptr, WNOHANG);
    if (reaped > 0 || (reaped < 0 && errno == EINTR)) continue;
    if (reaped < 0 || Clock::now() >= deadline) return;  // ECHILD: all gone
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

bool wait_until(pid_t pid, Clock::time_point deadline, int* status) {
  for (;;) {
    pid_t r = ::waitpid(pid, status, WNOHANG);
    if (r == pid || (r < 0 && errno != EINTR)) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::string read_all(const std::string& path) {
  std::string text;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  return text;
}

// Gone, or dead and only waiting for its parent to reap it.
bool has_gone(pid_t pid) {
  const std::string stat = read_all("/proc/" + std::to_string(pid) + "/stat");
  const auto end_of_name = stat.rfind(')');
  return end_of_name == std::string::npos || stat.compare(end_of_name, 3, ") Z") == 0;
}

}  // namespace

void kill_strays(const std::string& text, std::chrono::milliseconds wait) {
  const auto deadline = Clock::now() + wait;
  std::vector<pid_t> strays;
  if (DIR* proc = ::opendir("/proc")) {
    while (const dirent* entry = ::readdir(proc)) {
      char* end = nullptr;
      const long pid = std::strtol(entry->d_name, &end, 10);
      if (pid <= 0 || *end != '\0' || pid == ::getpid()) continue;
      if (read_all(std::string("/proc/") + entry->d_name + "/cmdline").find(text) != std::string::npos)
        strays.push_back(static_cast<pid_t>(pid));
    }
    ::closedir(proc);
  }
  for (pid_t pid : strays) ::kill(pid, SIGKILL);
  for (pid_t pid : strays) {
    while (!has_gone(pid) && Clock::now() < deadline) {
      ::waitpid(pid, nullptr, WNOHANG);  // ours when it came to us as its reaper
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
}

pid_t spawn(const SpawnRequest& request) {
  return Launcher::instance().run([&request] { return spawn_here(request); });
}

void kill_all() {
  std::lock_guard lock(g_children_mutex);
  g_exiting = true;
  // The processes our children started come to us when their parent dies, so
  // that we can wait for them too.
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  for (pid_t pid : children()) ::kill(-pid, SIGKILL);
  const auto deadline = Clock::now() + kExitWait;
  for (pid_t pid : children()) reap_group(pid, deadline);
  children().clear();
}

void stop(pid_t pid) {
  ::kill(-pid, SIGKILL);
  ::kill(pid, SIGKILL);
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  forget(pid);
}

bool has_ended(pid_t pid) {
  siginfo_t info{};
  if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return true;
  if (info.si_pid != pid) return false;
  stop(pid);  // reaps it, and takes any child it left in its group along
  return true;
}

RunResult run(const std::vector<std::string>& argv, std::string_view input, std::chrono::milliseconds time_limit,
              int stdout_fd) {
  const auto deadline = Clock::now() + time_limit;
  // A socket for the input: writing to a program that has died must not raise SIGPIPE.
  int in[2], err[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0)
    throw std::runtime_error(std::string("socketpair: ") + std::strerror(errno));
  if (::pipe2(err, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  }
  ::shutdown(in[1], SHUT_WR);  // the child only reads its end

  SpawnRequest request{argv, {{0, in[1]}, {2, err[1]}}};
  if (stdout_fd >= 0) request.fds.emplace_back(1, stdout_fd);
  pid_t pid = -1;
  try {
    pid = spawn(request);
  } catch (...) {
    for (int fd : {in[0], in[1], err[0], err[1]}) ::close(fd);
    throw;
  }
  ::close(in[1]);
  ::close(err[1]);
  ::shutdown(in[0], SHUT_RD);

  RunResult result;
  std::size_t written = 0;
  pollfd fds[2] = {{in[0], POLLOUT, 0}, {err[0], POLLIN, 0}};
  if (input.empty()) {
    ::close(in[0]);
    fds[0].fd = -1;
  }
  char buffer[65536];
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      result.timed_out = true;
      break;
    }
    if (::poll(fds, 2, static_cast<int>(std::min<long long>(left, 1000))) < 0 && errno != EINTR) break;
    if (fds[0].fd >= 0 && fds[0].revents) {
      ssize_t n = ::send(fds[0].fd, input.data() + written, input.size() - written, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) written += static_cast<std::size_t>(n);
      if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) {
        ::close(fds[0].fd);
        fds[0].fd = -1;
      }
    }
    if (fds[1].fd >= 0 && fds[1].revents) {
      ssize_t n = ::read(fds[1].fd, buffer, sizeof buffer);
      if (n > 0) {
        result.err.append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[1].fd);
        fds[1].fd = -1;
      }
    }
  }
  for (auto& p : fds)
    if (p.fd >= 0) ::close(p.fd);

  int status = 0;
  if (result.timed_out || !wait_until(pid, deadline, &status)) {
    result.timed_out = true;
    stop(pid);
    return result;
  }
  forget(pid);
  ::kill(-pid, SIGKILL);  // anything the program left running in its group
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  return result;
}

std::optional<std::string> find_in_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (dir.empty()) dir = ".";
    const std::string candidate = dir + "/" + name;
    struct stat st{};
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace talvorin::child
