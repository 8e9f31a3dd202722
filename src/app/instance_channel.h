// How a start that the single-instance guard refuses hands its files to the instance
// that runs: a Unix-domain socket in a folder that only this user can enter, each end
// checking that the other runs as this user. The message is a fixed greeting and the
// paths, each ended by a NUL byte; the running instance answers "OK" once it has them.
// No wx here.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace talvorin::app {

// The largest message taken: 200 files of the longest path, with room to spare.
inline constexpr std::size_t kMostMessageBytes = 1 << 20;

// <xdg_runtime_dir>/talvorin, or <temp_dir>/talvorin-<uid> without a runtime folder;
// made with mode 0700 when missing. Empty when what is there is not a folder (a link
// is not) owned by this user that only this user can enter.
std::string private_runtime_dir(const char* xdg_runtime_dir, const std::string& temp_dir);

// The channel's socket in that folder; empty when there is none.
std::string instance_socket_path(const std::string& private_dir);

// The message for paths, and the paths of a message; nothing for a message that is not
// one (wrong greeting, too long, an empty or relative path, no final NUL).
std::string encode_paths(const std::vector<std::string>& paths);
std::optional<std::vector<std::string>> decode_paths(const std::string& message);

// Listens while it lives; each message of this user reaches receiver on the server's
// own thread.
class InstanceServer {
 public:
  using Receiver = std::function<void(std::vector<std::string> paths)>;

  // Nothing when no socket can be made at socket_path. A socket file left there by an
  // instance that is gone is replaced.
  static std::unique_ptr<InstanceServer> start(const std::string& socket_path, Receiver receiver);
  ~InstanceServer();  // stops, waits for the thread, removes the socket file

  InstanceServer(const InstanceServer&) = delete;
  InstanceServer& operator=(const InstanceServer&) = delete;

 private:
  InstanceServer(std::string socket_path, int listen_fd, int wake_fd[2], Receiver receiver);
  void serve();
  void answer(int connection);

  std::string socket_path_;
  int listen_fd_;
  int wake_read_, wake_write_;
  Receiver receiver_;
  std::thread thread_;
};

// Hands paths to the instance listening at socket_path, waiting up to patience for it
// to listen and answer; true once it has taken them.
bool send_to_running_instance(const std::string& socket_path, const std::vector<std::string>& paths,
                              std::chrono::milliseconds patience);

}  // namespace talvorin::app
