// Which back-ends the installer knows, and which of them each input kind needs.
// Here a back-end goes by its package name: what the installer is given, and what
// messages and dialogs show.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace talvorin::library_installer {

// The installable back-ends, in the order they are checked and installed.
extern const std::vector<std::string> ALL_LIBRARIES;

// Lower-case extension with its dot -> the back-ends a file of that kind needs. An
// extension without a row needs nothing installable.
extern const std::vector<std::pair<std::string, std::vector<std::string>>> LIBRARY_REQUIREMENTS;

}  // namespace talvorin::library_installer
