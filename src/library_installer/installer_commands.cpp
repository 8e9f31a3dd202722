/*
 * Finds a command's program, runs it as a child process and folds the ways it can end into one
 * ChildOutcome: a status when it exited by itself, else a reason in words. run_quietly takes the
 * same path and drops the reason.
 */
#include "library_installer/installer_commands.h"

#include <stdexcept>

#include "common/child_process.h"

namespace talvorin::library_installer {

namespace {

// "No limit": far beyond any installation, and still a deadline the clock can hold.
constexpr std::chrono::hours kNoLimit(24 * 365);

// One decimal at most, cut and not rounded: 5000 gives "5", 1250 gives "1.2".
std::string seconds_text(std::chrono::milliseconds limit) {
  const auto ms = limit.count();
  if (ms % 1000 == 0) return std::to_string(ms / 1000);
  return std::to_string(ms / 1000) + "." + std::to_string(ms % 1000 / 100);
}

}  // namespace

ChildOutcome run_child(const std::vector<std::string>& argv, std::optional<std::chrono::milliseconds> limit) {
  if (argv.empty()) return {std::nullopt, "no command"};
  std::vector<std::string> args = argv;
  if (args[0].find('/') == std::string::npos) {  // a path is taken as it is
    // Looked up before the start, so a missing program gets a message of its own.
    const std::optional<std::string> program = child::find_in_path(args[0]);
    if (!program) return {std::nullopt, args[0] + ": command not found"};
    args[0] = *program;
  }
  const std::chrono::milliseconds wait = limit.value_or(kNoLimit);
  try {
    const child::RunResult result = child::run(args, {}, wait);
    if (result.timed_out) return {std::nullopt, "timed out after " + seconds_text(wait) + " seconds"};
    // A negative status stands for a signal here, so it must not be returned as an exit status.
    if (result.exit_status < 0) return {std::nullopt, args[0] + " was ended by a signal"};
    return {result.exit_status, {}};
  } catch (const std::runtime_error& e) {
    return {std::nullopt, e.what()};  // it could not start
  }
}

std::optional<int> run_quietly(const std::vector<std::string>& argv, std::optional<std::chrono::milliseconds> limit) {
  return run_child(argv, limit).exit_status;
}

}  // namespace talvorin::library_installer
