#include "app/open_paths.h"

#include <filesystem>

#include "app/main_frame.h"

namespace talvorin::app {

void open_paths(MainFrame& frame, const std::vector<std::string>& paths) {
  std::vector<std::string> files;
  for (const std::string& path : paths) {
    std::error_code ec;
    // A folder is walked as Add Folder walks it; a file that has gone is reported by the list.
    if (std::filesystem::is_directory(path, ec))
      frame.file_panel->scan_folder(path);
    else
      files.push_back(path);
  }
  if (!files.empty()) frame.file_panel->add_files_to_list(files);
}

bool PathDropTarget::OnDropFiles(wxCoord, wxCoord, const wxArrayString& names) {
  std::vector<std::string> paths;
  for (const wxString& name : names) paths.push_back(name.utf8_string());
  // Queued on the window, so the call goes with it should it close first.
  MainFrame* frame = &frame_;
  frame_.CallAfter([frame, paths = std::move(paths)] { open_paths(*frame, paths); });
  return true;
}

}  // namespace talvorin::app
