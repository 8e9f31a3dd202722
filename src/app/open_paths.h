// Files and folders that arrive from outside the window: named on the command line,
// handed over by a later start, or dropped onto the list from a file manager.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <wx/dnd.h>

namespace talvorin::app {

class MainFrame;

// Adds the files to the list as Add Files does, with the same checks and messages; a
// folder is scanned as Add Folder scans it.
void open_paths(MainFrame& frame, const std::vector<std::string>& paths);

// Takes files dropped onto a window and hands them to open, after the drop has ended
// (a message box inside the drop would hold up the file manager).
class PathDropTarget : public wxFileDropTarget {
 public:
  explicit PathDropTarget(MainFrame& frame) : frame_(frame) {}
  bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& names) override;

 private:
  MainFrame& frame_;
};

}  // namespace talvorin::app
