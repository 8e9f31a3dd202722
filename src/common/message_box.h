// A message box as models and runs describe it; windows show it, tests read it.
#pragma once

#include <string>

namespace talvorin {

enum class Icon { Information, Warning, Error, Question };

// A modal message box with an OK button (or Yes and No, for a question).
struct Box {
  std::string title;
  std::string text;
  Icon icon = Icon::Information;
};

}  // namespace talvorin
