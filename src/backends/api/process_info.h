// process-info: facts about the own process.
#pragma once

#include <cstdint>
#include <string_view>

namespace talvorin::backends {

class ProcessInfo {
 public:
  static constexpr std::string_view name = "process-info";
  virtual ~ProcessInfo() = default;

  // Resident set size in bytes; throws when it cannot be read.
  virtual std::uint64_t resident_bytes() = 0;
};

}  // namespace talvorin::backends
