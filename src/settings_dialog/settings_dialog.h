// The settings dialog: every setting in a control on one of three tabs. The controls
// hold a working copy; only OK writes it into the engine's record, all nineteen keys
// at once under the record's lock, so a run going on sees old or new values, whole.
// Export, Import and Reset to default work on the controls alone.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include <wx/dialog.h>

#include "converter/settings_file.h"

class wxCheckBox;
class wxComboBox;
class wxNotebook;
class wxSearchCtrl;
class wxSlider;
class wxTextCtrl;

namespace talvorin::settings_dialog {

inline constexpr const char* kTitle = "TALVORIN Settings";

class SettingsDialog : public wxDialog {
 public:
  // parent: the main window; settings: the record of the engine it owns.
  SettingsDialog(wxWindow* parent, ConversionSettings& settings);

  // One control per key, named after it.
  wxComboBox* output_type = nullptr;
  wxComboBox* multipage = nullptr;
  wxTextCtrl* combined_file = nullptr;
  wxComboBox* quality = nullptr;
  wxComboBox* pagesize = nullptr;
  wxSearchCtrl* search_ctrl = nullptr;  // filters nothing
  wxComboBox* timeout = nullptr;
  wxComboBox* memory_limit = nullptr;
  wxSlider* img_quality = nullptr;
  wxCheckBox* auto_rotate = nullptr;
  wxCheckBox* preserve_formatting = nullptr;
  wxCheckBox* include_metadata = nullptr;
  wxComboBox* filename_pattern = nullptr;
  wxCheckBox* overwrite = nullptr;
  wxCheckBox* create_subfolder = nullptr;
  wxTextCtrl* subfolder_name = nullptr;
  wxCheckBox* show_notification = nullptr;
  wxComboBox* page_orientation = nullptr;
  wxComboBox* compression = nullptr;
  wxComboBox* page_margins = nullptr;

  // Fills the controls from the record.
  void load_current_settings();
  // What the controls show, and showing values in them. A choice box takes the choice
  // equal to its value without regard to letter case and stays as it is when none is.
  SettingValues control_values() const;
  void show_values(const SettingValues& values);

  void on_ok(wxCommandEvent& event);
  void on_export(wxCommandEvent& event);
  void on_import(wxCommandEvent& event);
  void on_reset(wxCommandEvent& event);
  // The work of Export and Import once the file is chosen, with its message box.
  void export_to(const std::string& path);
  void import_from(const std::string& path);

 private:
  void init_ui();
  wxWindow* create_common_settings(wxNotebook* notebook);
  wxWindow* create_advanced_settings(wxNotebook* notebook);
  wxWindow* create_output_settings(wxNotebook* notebook);

  // The controls below, by key; each made by one of these.
  wxComboBox* make_choice_box(wxWindow* parent, const char* key);
  wxTextCtrl* make_text_field(wxWindow* parent, const char* key);
  wxCheckBox* make_check_box(wxWindow* parent, const char* key, const char* label);

  ConversionSettings& settings_;
  std::map<std::string, wxWindow*, std::less<>> controls_;
};

}  // namespace talvorin::settings_dialog
