#include "library_installer/child_process.h"

#include <stdexcept>

#include "backends/common/child_process.h"

namespace talvorin::library_installer {

namespace {

// "No limit": far beyond any installation, and still a deadline the clock can hold.
constexpr std::chrono::hours kNoLimit(24 * 365);

}  // namespace

std::optional<int> run_quietly(const std::vector<std::string>& argv,
                               std::optional<std::chrono::milliseconds> limit) {
  if (argv.empty()) return std::nullopt;
  std::vector<std::string> args = argv;
  if (args[0].find('/') == std::string::npos) {  // a path is taken as it is
    const std::optional<std::string> program = backends::child::find_in_path(args[0]);
    if (!program) return std::nullopt;
    args[0] = *program;
  }
  try {
    const backends::child::RunResult result = backends::child::run(args, {}, limit.value_or(kNoLimit));
    if (result.timed_out || result.exit_status < 0) return std::nullopt;
    return result.exit_status;
  } catch (const std::runtime_error&) {
    return std::nullopt;  // it could not start
  }
}

}  // namespace talvorin::library_installer
