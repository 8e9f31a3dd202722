// Child programs that end with this process however it ends.
//
// Every child is forked by one thread that lives as long as the process and gets
// PR_SET_PDEATHSIG (which fires when the *forking thread* ends, so a short-lived
// conversion thread must not fork). Each child leads a process group of its own,
// which is killed when the child is stopped, so its own children go with it. When
// the process exits (by exit() or quick_exit()), every group is killed and waited
// for: nothing outlives the program.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace talvorin::child {

struct SpawnRequest {
  std::vector<std::string> argv;  // argv[0] is the program's path (no PATH search)
  // (child fd, parent fd): the child gets a copy of each parent fd under the child's
  // number. Standard input, output and error not listed here are the null device.
  // Every other descriptor is closed in the child.
  std::vector<std::pair<int, int>> fds;
  // Variables set for the child on top of this process's environment.
  std::vector<std::pair<std::string, std::string>> environment;
};

// Starts the program; throws std::runtime_error when it cannot be executed, or once
// the process has begun to exit.
pid_t spawn(const SpawnRequest& request);

// Kills the child's process group and waits for the child.
void stop(pid_t pid);

// Kills the process group of every child not yet reaped and waits (a few seconds at
// most) until their processes are gone; no child starts after it (at exit).
void kill_all();

// Kills the processes whose command line names text, and waits (for at most wait)
// until they are gone: helpers a child set loose outside its group, in a session
// of their own.
void kill_strays(const std::string& text, std::chrono::milliseconds wait);

// Whether the child has ended (it is then reaped).
bool has_ended(pid_t pid);

struct RunResult {
  int exit_status = -1;  // -1 when killed by a signal or at the time limit
  bool timed_out = false;
  std::string err;
};

// Runs a program to its end with input on its standard input. Its standard output
// goes to stdout_fd, or to the null device when that is -1. At the time limit the
// program's process group is killed.
RunResult run(const std::vector<std::string>& argv, std::string_view input,
              std::chrono::milliseconds time_limit, int stdout_fd = -1);

// The full path of an executable found in PATH, if any.
std::optional<std::string> find_in_path(const std::string& name);

}  // namespace talvorin::child
