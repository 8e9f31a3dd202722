// Finding the Chromium program and making sure that it can start on this machine.
#pragma once

#include <string>

namespace talvorin::backends::chromium {

// The Chromium executable: TALVORIN_CHROMIUM when set, else Debian's headless shell
// or browser binary (the /usr/bin/chromium launcher script adds flags and extensions
// of its own), else the first of chromium-headless-shell, chromium, chromium-browser,
// google-chrome-stable and google-chrome in PATH. Throws std::runtime_error when there is none, or when it cannot start, with
// the system's text (a missing shared library names the library).
std::string find_usable_executable();

}  // namespace talvorin::backends::chromium
