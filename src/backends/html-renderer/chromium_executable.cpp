#include "backends/html-renderer/chromium_executable.h"

#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "backends/html-renderer/shared_libraries.h"
#include "common/child_process.h"

namespace talvorin::backends::chromium {

namespace {

constexpr const char* kDebianBinary = "/usr/lib/chromium/chromium";

std::string locate() {
  if (const char* chosen = std::getenv("TALVORIN_CHROMIUM"); chosen && *chosen) {
    if (::access(chosen, X_OK) != 0) throw std::runtime_error(std::string("Chromium not found at ") + chosen);
    return chosen;
  }
  if (::access(kDebianBinary, X_OK) == 0) return kDebianBinary;
  for (const char* name : {"chromium", "chromium-browser", "google-chrome-stable", "google-chrome"})
    if (auto found = child::find_in_path(name)) return *found;
  throw std::runtime_error("Chromium not found (no chromium program in PATH)");
}

}  // namespace

std::string find_usable_executable() {
  const std::string executable = locate();
  // Told from the program file: loading the back-end starts no process, so the
  // application's window is never kept waiting for it.
  if (auto library = missing_shared_library(executable))
    throw std::runtime_error("Chromium cannot start: " + executable + ": error while loading shared libraries: " +
                             *library + ": cannot open shared object file: No such file or directory");
  return executable;
}

}  // namespace talvorin::backends::chromium
