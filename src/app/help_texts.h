// The fixed texts of the Help dialog's pages and of the About dialog.
#pragma once

#include <array>

namespace talvorin::app {

struct HelpPage {
  const char* title;
  const char* text;  // begins with an empty line
};

extern const std::array<HelpPage, 3> kHelpPages;

extern const char* const kAboutDescription;

}  // namespace talvorin::app
