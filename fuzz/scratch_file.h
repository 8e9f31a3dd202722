// The file a fuzz target hands each input to a reader through, one input at a time.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace talvorin::fuzz {

// In /dev/shm where there is one: rewriting a file on a disk file system for every
// input costs a flush to disk (ext4 writes out a truncated file when it is closed).
struct ScratchFile {
  explicit ScratchFile(const std::string& name)
      : path(std::filesystem::path(std::filesystem::is_directory("/dev/shm") ? "/dev/shm"
                                                                              : std::filesystem::temp_directory_path()) /
             ("talvorin-" + std::to_string(::getpid()) + "-" + name)) {}
  ~ScratchFile() {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }

  const std::string path;
};

}  // namespace talvorin::fuzz
