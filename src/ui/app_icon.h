// "icon.ico" for every window: from the working folder, else from the application's
// resource folder; a window goes without one, silently, when neither holds a readable one.
#pragma once

#include <string>

class wxTopLevelWindow;

namespace talvorin::ui {

// <folder of the executable>/../share/talvorin
std::string resource_dir();
// The first of working_dir/icon.ico and resource_dir/icon.ico that exists; empty when none.
std::string find_icon_file(const std::string& working_dir, const std::string& resource_dir);
// Sets the icon when one is found and readable; never shows anything.
void set_window_icon(wxTopLevelWindow& window);

}  // namespace talvorin::ui
