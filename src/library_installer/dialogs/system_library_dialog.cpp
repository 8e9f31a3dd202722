/*
 * Lays the dialog out as one column: icon and title, the error, the explanation, the address and
 * two buttons. The address label and the open button both lead to open_installer_page, which calls
 * the replaceable open_address member. The constructor sets that member to the real browser
 * launch, and build only connects the events.
 */
#include "library_installer/dialogs/system_library_dialog.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "converter/messages.h"
#include "library_installer/install_texts.h"
#include "ui/app_icon.h"

namespace talvorin::library_installer {

namespace {

// In pixels. The dialog is 600 wide and the texts have a border of 20 on each side, which leaves
// 560, less the window's frame.
constexpr int kWrapWidth = 550;

// Wrap puts line breaks into the label once, for the text it has now. A text set later, or a
// resized dialog, would need another call.
wxStaticText* wrapped_text(wxWindow* parent, const std::string& text) {
  auto* label = new wxStaticText(parent, wxID_ANY, wxString::FromUTF8(text));
  label->Wrap(kWrapWidth);
  return label;
}

}  // namespace

SystemLibraryDialog::SystemLibraryDialog(wxWindow* parent, const std::string& file_name, const std::string& error_msg)
    : wxDialog(parent, wxID_ANY, texts::kSystemLibraryTitle, wxDefaultPosition, wxSize(600, 380)),
      open_address([](const std::string& address) { wxLaunchDefaultBrowser(wxString::FromUTF8(address)); }) {
  ui::set_window_icon(*this);
  SetBackgroundColour(wxColour(255, 255, 255));
  build(file_name, error_msg);
  CentreOnParent();
}

// Every control gets this dialog as its parent, so wx deletes it with the dialog and the member
// pointers must not be deleted by hand.
void SystemLibraryDialog::build(const std::string& file_name, const std::string& error_msg) {
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->AddSpacer(20);

  auto* header = new wxBoxSizer(wxHORIZONTAL);
  header->AddSpacer(20);
  const wxBitmap warning = wxArtProvider::GetBitmap(wxART_WARNING, wxART_MESSAGE_BOX, wxSize(32, 32));
  header->Add(new wxStaticBitmap(this, wxID_ANY, warning, wxDefaultPosition, wxSize(32, 32)), 0,
              wxALIGN_CENTER_VERTICAL | wxRIGHT, 15);
  auto* title = new wxStaticText(this, wxID_ANY, texts::kSystemLibraryTitle);
  title->SetFont(wxFont(wxFontInfo(12).Bold()));
  // The label was measured in the default font when created; without this the larger bold title
  // could be cut off.
  title->SetInitialSize();
  header->Add(title, 0, wxALIGN_CENTER_VERTICAL);
  header->AddSpacer(20);
  column->Add(header, 0, wxLEFT | wxRIGHT, 20);
  column->AddSpacer(15);

  error_text = wrapped_text(this, texts::system_library_error(file_name, error_msg));
  error_text->SetForegroundColour(wxColour(200, 0, 0));
  column->Add(error_text, 0, wxLEFT | wxRIGHT, 20);
  column->AddSpacer(15);
  column->Add(wrapped_text(this, texts::kSystemLibraryExplanation), 0, wxLEFT | wxRIGHT, 20);
  column->AddSpacer(10);
  column->Add(wrapped_text(this, texts::kInstallGtk), 0, wxLEFT | wxRIGHT, 20);
  column->AddSpacer(10);

  address_text = new wxStaticText(this, wxID_ANY, wxString::FromUTF8(messages::gtk_runtime_installer_page()));
  address_text->SetForegroundColour(wxColour(0, 100, 200));
  address_text->SetFont(wxFont(wxFontInfo(9)));
  address_text->SetInitialSize();
  address_text->SetCursor(wxCursor(wxCURSOR_HAND));
  column->Add(address_text, 0, wxLEFT | wxRIGHT, 20);
  column->AddSpacer(25);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  // Together with the stretch spacer after the OK button, this centres the pair.
  buttons->AddStretchSpacer();
  open_btn = new wxButton(this, wxID_ANY, wxString::FromUTF8(texts::kOpenInstallerPage), wxDefaultPosition,
                          wxSize(180, -1));
  open_btn->SetFont(wxFont(wxFontInfo(10).Bold()));
  buttons->Add(open_btn);
  buttons->AddSpacer(10);
  // wxID_OK has wxDialog close itself without a handler here. The open button has no standard id,
  // so a click on it leaves the dialog up.
  ok_btn = new wxButton(this, wxID_OK, "OK", wxDefaultPosition, wxSize(100, -1));
  buttons->Add(ok_btn);
  buttons->AddStretchSpacer();
  column->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 20);
  SetSizer(column);

  // A static text sends no button event, so the mouse press itself is bound.
  address_text->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent&) { open_installer_page(); });
  open_btn->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { open_installer_page(); });
}

// open_address is looked up at each click, so a function assigned after construction takes effect.
// It must not be empty, as calling an empty std::function throws.
void SystemLibraryDialog::open_installer_page() { open_address(messages::gtk_runtime_installer_page()); }

}  // namespace talvorin::library_installer
