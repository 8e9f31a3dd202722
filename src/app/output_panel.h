// Where the output goes and the button that starts a run.
#pragma once

#include <wx/panel.h>

class wxButton;
class wxComboBox;
class wxTextCtrl;

namespace talvorin::app {

class MainFrame;

inline constexpr const char* kStartLabel = "▶ START CONVERSION";

class OutputPanel : public wxPanel {
 public:
  OutputPanel(wxWindow* parent, MainFrame* main_frame);

  MainFrame* main_frame;
  wxComboBox* format_combo = nullptr;
  wxButton* settings_btn = nullptr;
  wxTextCtrl* output_folder = nullptr;
  wxButton* browse_btn = nullptr;
  // Opens the output folder in the file manager; usable while the folder exists.
  wxButton* open_folder_btn = nullptr;
  wxButton* start_btn = nullptr;

  void on_browse_folder(wxCommandEvent& event);
  void on_settings(wxCommandEvent& event);
  void on_start(wxCommandEvent& event);
  void on_open_folder(wxCommandEvent& event);
};

}  // namespace talvorin::app
