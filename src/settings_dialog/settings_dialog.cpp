/*
 * Builds a dialog of three tabs and moves values between its controls and the settings as one map
 * from key to value. Making a control registers it under its key in controls_, which show_values
 * and control_values then use to fill and read it. Loading, import and reset all end in
 * show_values, and OK and export start from control_values. Import and reset change just what the
 * controls show; the settings themselves change in on_ok. The tabs must exist before values are
 * loaded, because show_values passes over a key without a control.
 */
#include "settings_dialog/settings_dialog.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/srchctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "converter/setting_choices.h"
#include "ui/app_icon.h"
#include "ui/message_boxes.h"

namespace talvorin::settings_dialog {

namespace {

constexpr const char* kIniFilter = "INI files (*.ini)|*.ini";

// The size is passed along because a string_view need not end in a zero byte; naming UTF-8 keeps
// the result independent of the user's locale.
wxString text(std::string_view s) { return wxString::FromUTF8(s.data(), s.size()); }

// For keys whose default exists and is text: the lookup result is dereferenced directly, and
// std::get throws when the default has another type.
std::string default_text(const char* key) { return std::get<std::string>(*ConversionSettings::default_of(key)); }

// A tab: a vertical stack that starts with a gap and keeps its controls at the top.
struct Page {
  // The notebook owns the panel as its child window. The sizer has no owner until finish hands it
  // to the panel.
  explicit Page(wxNotebook* notebook) : panel(new wxPanel(notebook)), stack(new wxBoxSizer(wxVERTICAL)) {
    stack->AddSpacer(10);
  }
  // Call once, after the last control is added: the stretch spacer must come last to take up the
  // spare height below them.
  wxWindow* finish() {
    stack->AddStretchSpacer();
    panel->SetSizer(stack);
    return panel;
  }
  wxPanel* panel;
  wxBoxSizer* stack;
};

// A label and its control side by side, the control taking the rest of the width.
void add_row(wxSizer* stack, wxWindow* parent, const char* label, wxWindow* control) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  // Proportion 1 gives the control the spare width; the label's 0 keeps it at its own size.
  row->Add(control, 1, wxALL, 5);
  stack->Add(row, 0, wxEXPAND | wxALL, 5);
}

// A labelled box; what it holds is made with the box as parent.
wxStaticBoxSizer* add_group(wxSizer* stack, wxWindow* parent, const char* label) {
  auto* group = new wxStaticBoxSizer(wxVERTICAL, parent, label);
  stack->Add(group, 0, wxEXPAND | wxALL, 5);
  return group;
}

// The report already carries its title and text, so only the icon is chosen here, by success or
// failure.
Box box_of(const SettingsFileReport& report) {
  return {report.title, report.text, report.ok ? Icon::Information : Icon::Error};
}

}  // namespace

SettingsDialog::SettingsDialog(wxWindow* parent, ConversionSettings& settings)
    : wxDialog(parent, wxID_ANY, kTitle, wxDefaultPosition, wxSize(600, 650)), settings_(settings) {
  ui::set_window_icon(*this);
  // Controls first, values second: the load finds its targets in controls_, which init_ui fills.
  init_ui();
  load_current_settings();
  CentreOnParent();
}

void SettingsDialog::init_ui() {
  auto* notebook = new wxNotebook(this, wxID_ANY);
  notebook->AddPage(create_common_settings(notebook), "Common");
  notebook->AddPage(create_advanced_settings(notebook), "Advanced");
  notebook->AddPage(create_output_settings(notebook), "Output");

  // One row per button, so that the loop below creates, sizes and connects them alike. A null
  // handler leaves the click to wxDialog.
  struct ButtonSpec {
    int id;
    const char* label;
    int width;
    void (SettingsDialog::*handler)(wxCommandEvent&);
  };
  const ButtonSpec specs[] = {
      {wxID_ANY, "Export", 100, &SettingsDialog::on_export},
      {wxID_ANY, "Import", 100, &SettingsDialog::on_import},
      {wxID_ANY, "Reset to default", 120, &SettingsDialog::on_reset},
      {wxID_OK, "OK", 100, &SettingsDialog::on_ok},
      {wxID_CANCEL, "Cancel", 100, nullptr},  // the dialog's own handling: close, write nothing
  };
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  // The stretch in front pushes the buttons to the right edge.
  buttons->AddStretchSpacer();
  for (const ButtonSpec& spec : specs) {
    auto* button = new wxButton(this, spec.id, spec.label, wxDefaultPosition, wxSize(spec.width, -1));
    buttons->Add(button, 0, wxALL, 5);
    if (spec.handler) button->Bind(wxEVT_BUTTON, spec.handler, this);
  }
  // Works only after the loop, since it looks up the button by its id; the cast relies on the row
  // with wxID_OK.
  static_cast<wxButton*>(FindWindow(wxID_OK))->SetDefault();

  auto* stack = new wxBoxSizer(wxVERTICAL);
  // The notebook takes any extra height; the button row keeps its own.
  stack->Add(notebook, 1, wxEXPAND | wxALL, 10);
  stack->Add(buttons, 0, wxEXPAND | wxALL, 10);
  SetSizer(stack);
  Layout();
}

// The list comes from choices_of in its own order, which show_values relies on when it selects by
// position. Being read-only, the box lets the user pick an entry but not type one.
wxComboBox* SettingsDialog::make_choice_box(wxWindow* parent, const char* key) {
  wxArrayString choices;
  for (const std::string& choice : choices_of(key)) choices.Add(text(choice));
  auto* box = new wxComboBox(parent, wxID_ANY, text(default_text(key)), wxDefaultPosition, wxDefaultSize, choices,
                             wxCB_READONLY);
  // From here on the key takes part in loading, saving, export and import. The kind of control
  // must match what control_of says for the key, because the casts in control_values and
  // show_values go by that.
  controls_[key] = box;
  return box;
}

wxTextCtrl* SettingsDialog::make_text_field(wxWindow* parent, const char* key) {
  auto* field = new wxTextCtrl(parent, wxID_ANY, text(default_text(key)));
  controls_[key] = field;
  return field;
}

// The label belongs to the check box itself, so callers add it to the sizer directly and not
// through add_row.
wxCheckBox* SettingsDialog::make_check_box(wxWindow* parent, const char* key, const char* label) {
  auto* box = new wxCheckBox(parent, wxID_ANY, label);
  box->SetValue(std::get<bool>(*ConversionSettings::default_of(key)));
  controls_[key] = box;
  return box;
}

wxWindow* SettingsDialog::create_common_settings(wxNotebook* notebook) {
  Page page(notebook);
  wxWindow* p = page.panel;
  // The assignment inside the call keeps a pointer to the new control in its member while the same
  // pointer goes on to add_row.
  add_row(page.stack, p, "Output file type:", output_type = make_choice_box(p, "output_type"));
  add_row(page.stack, p, "Multipage:", multipage = make_choice_box(p, "multipage"));
  add_row(page.stack, p, "Combined file:", combined_file = make_text_field(p, "combined_file"));
  add_row(page.stack, p, "PDF Quality:", quality = make_choice_box(p, "quality"));
  add_row(page.stack, p, "Page Size:", pagesize = make_choice_box(p, "pagesize"));
  return page.finish();
}

wxWindow* SettingsDialog::create_advanced_settings(wxNotebook* notebook) {
  Page page(notebook);
  search_ctrl = new wxSearchCtrl(page.panel, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
  search_ctrl->SetDescriptiveText("Search...");
  page.stack->Add(search_ctrl, 0, wxEXPAND | wxALL, 5);

  auto* tasks = add_group(page.stack, page.panel, "Task Processor");
  // The parent for this group's controls; the variable is pointed at the next static box before
  // that group's controls are made.
  wxWindow* box = tasks->GetStaticBox();
  add_row(tasks, box, "Timeout:", timeout = make_choice_box(box, "timeout"));
  add_row(tasks, box, "Memory limit:", memory_limit = make_choice_box(box, "memory_limit"));

  auto* images = add_group(page.stack, page.panel, "Image Settings");
  box = images->GetStaticBox();
  // The setting is held as long long, but wxSlider takes int.
  const auto quality_default = static_cast<int>(std::get<long long>(*ConversionSettings::default_of("img_quality")));
  img_quality = new wxSlider(box, wxID_ANY, quality_default, kMinImgQuality, kMaxImgQuality, wxDefaultPosition,
                             wxDefaultSize, wxSL_HORIZONTAL | wxSL_LABELS);
  // Registered by hand, as no helper makes sliders; without this line the quality would be neither
  // loaded nor saved.
  controls_["img_quality"] = img_quality;
  add_row(images, box, "Image Quality:", img_quality);
  auto_rotate = make_check_box(box, "auto_rotate", "Auto-rotate images based on EXIF data");
  images->Add(auto_rotate, 0, wxALL, 5);

  auto* documents = add_group(page.stack, page.panel, "Document Settings");
  box = documents->GetStaticBox();
  preserve_formatting = make_check_box(box, "preserve_formatting", "Preserve document formatting");
  documents->Add(preserve_formatting, 0, wxALL, 5);
  include_metadata = make_check_box(box, "include_metadata", "Include file metadata in PDF");
  documents->Add(include_metadata, 0, wxALL, 5);
  return page.finish();
}

wxWindow* SettingsDialog::create_output_settings(wxNotebook* notebook) {
  Page page(notebook);
  wxWindow* p = page.panel;
  wxArrayString suggestions;
  for (const std::string& suggestion : filename_pattern_suggestions()) suggestions.Add(text(suggestion));
  // Without wxCB_READONLY the entries are only suggestions and the user may type a pattern of
  // their own. That is why this combo box is handled as text and not as a choice.
  filename_pattern = new wxComboBox(p, wxID_ANY, text(default_text("filename_pattern")), wxDefaultPosition,
                                    wxDefaultSize, suggestions, wxCB_DROPDOWN);
  controls_["filename_pattern"] = filename_pattern;
  add_row(page.stack, p, "Output filename pattern:", filename_pattern);

  auto* note = new wxStaticText(p, wxID_ANY, "Available variables: {original_name}, {timestamp}, {date}");
  note->SetForegroundColour(wxColour(100, 100, 100));
  note->SetFont(wxFont(wxFontInfo(8)));
  note->SetInitialSize();  // its minimum size was measured in the default font
  page.stack->Add(note, 0, wxLEFT | wxRIGHT, 10);

  page.stack->Add(overwrite = make_check_box(p, "overwrite", "Overwrite existing files without asking"), 0, wxALL, 5);
  page.stack->Add(create_subfolder = make_check_box(p, "create_subfolder", "Create subfolder for converted files"), 0,
                  wxALL, 5);
  add_row(page.stack, p, "Subfolder name:", subfolder_name = make_text_field(p, "subfolder_name"));
  page.stack->Add(
      show_notification = make_check_box(p, "show_notification", "Show notification when conversion completes"), 0,
      wxALL, 5);

  page.stack->AddSpacer(10);
  auto* enhancement = add_group(page.stack, p, "PDF Enhancement");
  wxWindow* box = enhancement->GetStaticBox();
  add_row(enhancement, box, "Page Orientation:", page_orientation = make_choice_box(box, "page_orientation"));
  add_row(enhancement, box, "Compression:", compression = make_choice_box(box, "compression"));
  add_row(enhancement, box, "Page Margins:", page_margins = make_choice_box(box, "page_margins"));
  page.stack->AddSpacer(10);
  return page.finish();
}

void SettingsDialog::load_current_settings() { show_values(SettingsFile::values_of(settings_)); }

// Reads the controls as they stand, saved or not. control_of picks the cast for each key, and the
// value keeps the type that show_values later looks for: text, long long or bool.
SettingValues SettingsDialog::control_values() const {
  SettingValues values;
  for (const auto& [key, window] : controls_) {
    switch (control_of(key)) {
      case SettingControl::Choice:
        values[key] = static_cast<wxComboBox*>(window)->GetValue().utf8_string();
        break;
      // Widened to long long because show_values accepts a slider value in that type alone.
      case SettingControl::Slider: values[key] = static_cast<long long>(static_cast<wxSlider*>(window)->GetValue()); break;
      case SettingControl::CheckBox: values[key] = static_cast<wxCheckBox*>(window)->GetValue(); break;
      // wxTextEntry is a separate base class of both controls and not derived from wxWindow, so
      // only a dynamic_cast can cross over to it.
      case SettingControl::Text:  // a text field or the pattern box
        values[key] = dynamic_cast<wxTextEntry*>(window)->GetValue().utf8_string();
        break;
    }
  }
  return values;
}

// Forgiving by design of its tests: an unknown key, a value of the wrong type or a choice that
// matches nothing is passed over, and the control keeps what it showed. A partial map therefore
// changes only the controls it names.
void SettingsDialog::show_values(const SettingValues& values) {
  for (const auto& [key, value] : values) {
    const auto control = controls_.find(key);
    if (control == controls_.end()) continue;
    wxWindow* window = control->second;
    // Null when the value is not text; the choice and text cases test it before use.
    const auto* words = std::get_if<std::string>(&value);
    switch (control_of(key)) {
      case SettingControl::Choice:
        if (const auto choice = words ? match_choice(key, *words) : std::nullopt) {
          const auto& choices = choices_of(key);
          // The position in choices_of equals the position in the box, which was filled from the
          // same list.
          static_cast<wxComboBox*>(window)->SetSelection(
              static_cast<int>(std::find(choices.begin(), choices.end(), *choice) - choices.begin()));
        }
        break;
      case SettingControl::Slider:
        // Clamped while still long long: 5000000000 becomes the maximum, where narrowing to int
        // first would lose the real value.
        if (const auto* number = std::get_if<long long>(&value))
          static_cast<wxSlider*>(window)->SetValue(static_cast<int>(std::clamp(*number, kMinImgQuality, kMaxImgQuality)));
        break;
      case SettingControl::CheckBox:
        if (const auto* on = std::get_if<bool>(&value)) static_cast<wxCheckBox*>(window)->SetValue(*on);
        break;
      case SettingControl::Text:
        // ChangeValue, unlike SetValue, sends no text event, so filling a field does not look like
        // typing.
        if (words) dynamic_cast<wxTextEntry*>(window)->ChangeValue(text(*words));
        break;
    }
  }
}

void SettingsDialog::on_ok(wxCommandEvent& event) {
  // Read once, so the values checked are the very ones stored.
  const SettingValues values = control_values();
  // Outputs stay inside the output folder: such a name is refused and the dialog stays.
  if (const std::string why = SettingsFile::unsafe_value(values); !why.empty()) {
    ui::show_box(this, {"Invalid Setting", why, Icon::Error});
    // Returning without Skip ends the event here, and wxDialog never sees the click.
    return;
  }
  settings_.set_all(values);
  event.Skip();  // the dialog's own OK handling ends it with the OK result
}

void SettingsDialog::on_export(wxCommandEvent&) {
  wxFileDialog chooser(this, "Export settings", "", "", kIniFilter, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  // Cancelling the chooser ends the matter without a message.
  if (chooser.ShowModal() == wxID_OK) export_to(chooser.GetPath().utf8_string());
}

void SettingsDialog::on_import(wxCommandEvent&) {
  wxFileDialog chooser(this, "Import settings", "", "", kIniFilter, wxFD_OPEN);
  if (chooser.ShowModal() == wxID_OK) import_from(chooser.GetPath().utf8_string());
}

// Writes what the controls show, including edits not yet confirmed with OK, and reports the
// outcome in a box.
void SettingsDialog::export_to(const std::string& path) {
  ui::show_box(this, box_of(SettingsFile::export_to(path, control_values())));
}

void SettingsDialog::import_from(const std::string& path) {
  // The import works on a copy of what the controls show, so edits it does not overwrite survive.
  SettingValues values = control_values();
  const SettingsFileReport report = SettingsFile::import_into(path, values);
  show_values(values);  // also after a stop part-way: what was set before it stays
  ui::show_box(this, box_of(report));
}

// After a yes, puts the defaults into the controls. The stored settings stay as they are until OK,
// so Cancel still undoes the reset.
void SettingsDialog::on_reset(wxCommandEvent&) {
  using namespace settings_reset;
  if (!ui::ask_yes_no(this, {kQuestionTitle, kQuestion, Icon::Question})) return;
  show_values(SettingsFile::defaults());
  ui::show_box(this, {kDoneTitle, kDone, Icon::Information});
}

}  // namespace talvorin::settings_dialog
