// Base64 as the DevTools protocol carries binary data.
#pragma once

#include <string>
#include <string_view>

namespace talvorin::backends::chromium {

std::string base64_encode(std::string_view bytes);
// Skips characters outside the alphabet (line breaks, padding).
std::string base64_decode(std::string_view text);

}  // namespace talvorin::backends::chromium
