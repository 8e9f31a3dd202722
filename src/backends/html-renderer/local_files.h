// Which addresses a page may load. A converted file may come from anywhere: it must
// not print the user's other files into its PDF.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace talvorin::backends::chromium {

// The local path a file:// address reads, percent-encoding decoded; nothing when the
// address is not a file:// address of this machine.
std::optional<std::string> path_of_file_url(std::string_view url);

class LocalFilePolicy {
 public:
  // Pages may read files in folder and below.
  explicit LocalFilePolicy(const std::string& folder);

  // A file:// address loads when the file it names, with symbolic links and ".."
  // resolved, lies in the folder or below; data:, blob: and about: addresses read
  // nothing from the disk and load; every other address is refused.
  bool allows(std::string_view url) const;

 private:
  std::string folder_;  // canonical; empty when the folder does not exist
};

}  // namespace talvorin::backends::chromium
