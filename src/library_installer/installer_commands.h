// Runs the package installer's commands: no shell, nothing read from or shown to the
// user, and a child that overruns its limit is stopped together with its own children.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace talvorin::library_installer {

struct ChildOutcome {
  std::optional<int> exit_status;  // when the child exited by itself
  std::string error;               // otherwise, why it did not
};

// Runs argv (argv[0] looked up in PATH unless it is a path) with standard input and
// output on the null device, and waits at most limit (no limit when empty). The child
// ends with this process, as every child does.
ChildOutcome run_child(const std::vector<std::string>& argv,
                       std::optional<std::chrono::milliseconds> limit = std::nullopt);

// The exit status alone; empty when the child could not start, was ended by a signal,
// or overran and was killed.
std::optional<int> run_quietly(const std::vector<std::string>& argv,
                               std::optional<std::chrono::milliseconds> limit = std::nullopt);

}  // namespace talvorin::library_installer
