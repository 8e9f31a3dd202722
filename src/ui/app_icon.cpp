/*
 * Gives a top-level window its icon: an icon file is looked for first in the working folder, then
 * in the application's resource folder, and every size it holds goes to the window.
 */
#include "ui/app_icon.h"

#include <filesystem>

#include <wx/iconbndl.h>
#include <wx/image.h>
#include <wx/imagbmp.h>
#include <wx/log.h>
#include <wx/stdpaths.h>
#include <wx/toplevel.h>

namespace talvorin::ui {

namespace fs = std::filesystem;

std::string resource_dir() {
  const fs::path exe = wxStandardPaths::Get().GetExecutablePath().utf8_string();
  // Two steps up from the executable: /opt/x/bin/app gives /opt/x, and so /opt/x/share/talvorin.
  return (exe.parent_path().parent_path() / "share" / "talvorin").string();
}

std::string find_icon_file(const std::string& working_dir, const std::string& resource_dir) {
  for (const std::string& dir : {working_dir, resource_dir}) {
    std::error_code ec;
    const fs::path candidate = fs::path(dir) / "icon.ico";
    // An empty folder name is skipped, or it would match icon.ico by a relative path; with ec, a
    // failing lookup counts as not there.
    if (!dir.empty() && fs::exists(candidate, ec)) return candidate.string();
  }
  return {};
}

void set_window_icon(wxTopLevelWindow& window) {
  std::error_code ec;
  const std::string file = find_icon_file(fs::current_path(ec).string(), resource_dir());
  if (file.empty()) return;
  // Registered at most once; wxWidgets owns the handler from then on.
  if (!wxImage::FindHandler(wxBITMAP_TYPE_ICO)) wxImage::AddHandler(new wxICOHandler);
  wxLogNull quiet;  // an unreadable file must not open an error box
  // Every size the file holds, so the window manager can pick.
  const wxIconBundle icons(wxString::FromUTF8(file), wxBITMAP_TYPE_ICO);
  if (!icons.IsEmpty()) window.SetIcons(icons);
}

}  // namespace talvorin::ui
