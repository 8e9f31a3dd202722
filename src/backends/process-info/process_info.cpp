// process-info: the resident set of the own process, from /proc.
#include "backends/api/process_info.h"

#include <unistd.h>

#include <fstream>
#include <stdexcept>

#include "backends/api/backend.h"

namespace talvorin::backends {

namespace {

// Reads the kernel's counters afresh on each call, while the constructor makes a missing or
// unreadable file fail at creation rather than at the first reading.
class ProcProcessInfo final : public ProcessInfo {
 public:
  ProcProcessInfo() {
    if (!std::ifstream("/proc/self/statm")) throw std::runtime_error("/proc/self/statm cannot be read");
  }

  std::uint64_t resident_bytes() override {
    std::ifstream statm("/proc/self/statm");
    std::uint64_t size_pages = 0, resident_pages = 0;
    if (!(statm >> size_pages >> resident_pages)) throw std::runtime_error("/proc/self/statm cannot be read");
    // The kernel counts in pages: 500 resident pages of 4096 bytes give 2,048,000. The first field
    // is read only to reach the second.
    return resident_pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  }
};

}  // namespace

}  // namespace talvorin::backends

TALVORIN_BACKEND(talvorin::backends::ProcessInfo, new talvorin::backends::ProcProcessInfo())
