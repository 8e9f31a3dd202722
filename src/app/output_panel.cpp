/*
 * Builds the panel that names the output folder and starts a run, and turns its buttons into calls
 * on the main window. A start collects the selected files from the window's file list and the
 * folder from the text box, lets batch::check_run_start refuse them, and otherwise passes both to
 * batch::start_run with the window's converter and run view. The start button is disabled here but
 * enabled again in WxRunView::enable_start, so its state and label are shared with that class.
 */
#include "app/output_panel.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/dirdlg.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "app/main_frame.h"
#include "app/wx_run_view.h"
#include "batch/batch_run.h"
#include "converter/pdf_converter.h"
#include "settings_dialog/settings_dialog.h"
#include "ui/message_boxes.h"

namespace talvorin::app {

namespace {

// The parent window owns the label and deletes it with its other children; the returned pointer
// only serves to place it in a sizer.
wxStaticText* field_label(wxWindow* parent, const char* text) {
  auto* label = new wxStaticText(parent, wxID_ANY, text);
  label->SetFont(wxFont(wxFontInfo(9)));
  label->SetForegroundColour(wxColour(60, 60, 60));
  return label;
}

}  // namespace

OutputPanel::OutputPanel(wxWindow* parent, MainFrame* main_frame) : wxPanel(parent), main_frame(main_frame) {
  SetBackgroundColour(wxColour(250, 250, 250));
  auto* stack = new wxBoxSizer(wxVERTICAL);
  stack->AddSpacer(10);

  auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "  Output Options  ");
  box->GetStaticBox()->SetForegroundColour(wxColour(70, 70, 70));
  // Controls laid out by a static box sizer are made children of its box; start_btn stands outside
  // the box and so has the panel itself as parent.
  wxWindow* inside = box->GetStaticBox();
  auto* rows = new wxBoxSizer(wxVERTICAL);
  rows->AddSpacer(5);

  rows->Add(field_label(inside, "Output file type:"), 0, wxLEFT | wxRIGHT | wxTOP, 10);
  auto* type_row = new wxBoxSizer(wxHORIZONTAL);
  const wxString pdf = "PDF";
  // The choices are passed as a count and a pointer, so the one string serves both as the initial
  // value and as an array of length 1.
  format_combo = new wxComboBox(inside, wxID_ANY, pdf, wxDefaultPosition, wxDefaultSize, 1, &pdf, wxCB_READONLY);
  format_combo->SetBackgroundColour(*wxWHITE);
  settings_btn = new wxButton(inside, wxID_ANY, wxString::FromUTF8("⚙ Settings"), wxDefaultPosition,
                              wxSize(-1, 28));
  settings_btn->SetBackgroundColour(wxColour(230, 230, 230));
  type_row->Add(format_combo, 1, wxLEFT | wxRIGHT, 10);
  type_row->Add(settings_btn, 0, wxRIGHT, 10);
  rows->Add(type_row, 0, wxEXPAND | wxTOP | wxBOTTOM, 5);

  rows->Add(field_label(inside, "Output folder:"), 0, wxLEFT | wxRIGHT | wxTOP, 10);
  auto* folder_row = new wxBoxSizer(wxHORIZONTAL);
  // Only a starting text: nothing here creates the folder, and while it does not exist
  // open_folder_btn stays disabled.
  const wxString documents = wxFileName(wxFileName::GetHomeDir(), "Documents").GetFullPath();
  output_folder = new wxTextCtrl(inside, wxID_ANY, documents);
  output_folder->SetBackgroundColour(*wxWHITE);
  browse_btn = new wxButton(inside, wxID_ANY, wxString::FromUTF8("📁"), wxDefaultPosition, wxSize(45, -1));
  browse_btn->SetBackgroundColour(wxColour(0, 120, 215));
  browse_btn->SetForegroundColour(*wxWHITE);
  folder_row->Add(output_folder, 1, wxLEFT, 10);
  folder_row->Add(browse_btn, 0, wxRIGHT, 10);
  open_folder_btn = new wxButton(inside, wxID_ANY, wxString::FromUTF8("📂"), wxDefaultPosition, wxSize(45, -1));
  open_folder_btn->SetToolTip("Open the output folder in the file manager");
  folder_row->Add(open_folder_btn, 0, wxRIGHT, 10);
  rows->Add(folder_row, 0, wxEXPAND | wxTOP | wxBOTTOM, 5);
  rows->AddSpacer(5);

  box->Add(rows, 0, wxEXPAND | wxALL, 5);
  stack->Add(box, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);

  start_btn = new wxButton(this, wxID_ANY, wxString::FromUTF8(kStartLabel), wxDefaultPosition, wxSize(-1, 55));
  start_btn->SetBackgroundColour(wxColour(0, 150, 0));
  start_btn->SetForegroundColour(*wxWHITE);
  start_btn->SetFont(wxFont(wxFontInfo(12).Bold()));
  stack->Add(start_btn, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 15);
  SetSizer(stack);

  browse_btn->Bind(wxEVT_BUTTON, &OutputPanel::on_browse_folder, this);
  settings_btn->Bind(wxEVT_BUTTON, &OutputPanel::on_settings, this);
  start_btn->Bind(wxEVT_BUTTON, &OutputPanel::on_start, this);
  open_folder_btn->Bind(wxEVT_BUTTON, &OutputPanel::on_open_folder, this);
  // Checked when idle: the folder appears with a run, or when typed or chosen.
  open_folder_btn->Bind(wxEVT_UPDATE_UI,
                        [this](wxUpdateUIEvent& event) { event.Enable(wxDirExists(output_folder->GetValue())); });
}

void OutputPanel::on_browse_folder(wxCommandEvent&) {
  // The dialog opens at the folder now in the text box; cancelling leaves that text as it was.
  wxDirDialog dialog(this, "Select output folder", output_folder->GetValue());
  if (dialog.ShowModal() == wxID_OK) output_folder->SetValue(dialog.GetPath());
}

// Usable during a run too: the dialog writes the record under its lock.
void OutputPanel::on_settings(wxCommandEvent&) {
  settings_dialog::SettingsDialog dialog(main_frame, main_frame->converter->settings);
  dialog.ShowModal();
}

// The folder can vanish between the last idle check and the click, so a failed launch is still
// reported.
void OutputPanel::on_open_folder(wxCommandEvent&) {
  const wxString folder = output_folder->GetValue();
  // xdg-open with the folder as its one argument; no shell reads the path.
  if (!wxLaunchDefaultApplication(folder))
    ui::show_box(main_frame, {"Open Folder", "The output folder could not be opened:\n" + folder.utf8_string(),
                                    Icon::Warning});
}

void OutputPanel::on_start(wxCommandEvent&) {
  std::vector<batch::RunFile> files;
  for (const filelist::FileRecord& record : main_frame->file_panel->get_selected_files())
    files.push_back({record.path, record.name});
  const std::string folder = output_folder->GetValue().utf8_string();
  // Checked before the button changes, so a refused start leaves it enabled with its usual label.
  if (auto refusal = batch::check_run_start(files, folder)) {
    ui::show_box(main_frame, *refusal);
    return;
  }
  // Disabled before the run starts, so a second click cannot begin another. Even a run that ends
  // at once cannot enable it too early: its enable_start is queued and runs only after this
  // handler has returned to the event loop.
  start_btn->Disable();
  start_btn->SetLabel("Converting...");
  batch::start_run(main_frame->converter, std::move(files), folder, main_frame->run_view());
}

}  // namespace talvorin::app
