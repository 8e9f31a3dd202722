// file:// addresses of local paths.
#pragma once

#include <string>

namespace talvorin::backends::chromium {

// The address of an absolute path, every byte outside the unreserved set and "/"
// percent-encoded.
std::string file_url(const std::string& absolute_path);

}  // namespace talvorin::backends::chromium
