/*
 * Builds the help window and the about window entirely in their constructors, from texts kept
 * elsewhere. Both stack their parts in a vertical sizer, where the middle part takes the spare
 * height and the row with the close button keeps its own. Two helpers make the styled labels and
 * the scrolling text pages. Controls belong to their parent windows, which delete them, so nothing
 * here frees them.
 */
#include "app/help_dialog.h"

#include <wx/button.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/help_texts.h"
#include "ui/app_icon.h"

namespace talvorin::app {

namespace {

const wxColour kBlue(0, 120, 215);

// Escapes the text first, because a static text takes a single ampersand as a shortcut mark: "Help
// & Documentation" would otherwise lose its "&". The font has to be set before the size is taken
// again.
wxStaticText* label(wxWindow* parent, const char* text, const wxFontInfo& font, const wxColour& colour) {
  auto* out = new wxStaticText(parent, wxID_ANY, wxControl::EscapeMnemonics(wxString::FromUTF8(text)));
  out->SetFont(wxFont(font));
  out->SetForegroundColour(colour);
  out->SetInitialSize();  // its minimum size was measured in the default font
  return out;
}

// The panel is made as a child of the notebook, as a page must be, but the caller still has to add
// it as a tab. The text has proportion 1, so it fills the page and scrolls within it when it is
// longer.
wxPanel* help_page(wxNotebook* notebook, const HelpPage& page) {
  auto* panel = new wxPanel(notebook);
  auto* text = new wxTextCtrl(panel, wxID_ANY, wxString::FromUTF8(page.text), wxDefaultPosition, wxDefaultSize,
                              wxTE_MULTILINE | wxTE_READONLY | wxTE_WORDWRAP);
  text->SetBackgroundColour(*wxWHITE);
  text->SetFont(wxFont(wxFontInfo(10)));
  text->SetInsertionPoint(0);  // read from the top
  auto* stack = new wxBoxSizer(wxVERTICAL);
  stack->AddSpacer(10);
  stack->Add(text, 1, wxEXPAND | wxALL, 10);
  panel->SetSizer(stack);
  return panel;
}

}  // namespace

HelpDialog::HelpDialog(wxWindow* parent) : wxDialog(parent, wxID_ANY, "TALVORIN Help", wxDefaultPosition, wxSize(700, 600)) {
  ui::set_window_icon(*this);
  auto* stack = new wxBoxSizer(wxVERTICAL);
  stack->AddSpacer(10);
  stack->Add(label(this, "TALVORIN - Help & Documentation", wxFontInfo(16).Bold(), kBlue), 0, wxALL, 15);

  notebook = new wxNotebook(this, wxID_ANY);
  for (const HelpPage& page : kHelpPages) notebook->AddPage(help_page(notebook, page), page.title);
  notebook->SetSelection(0);
  stack->Add(notebook, 1, wxEXPAND | wxALL, 10);

  auto* close = new wxButton(this, wxID_CLOSE, "Close");
  close->SetDefault();
  // The Close button and Escape both end the dialog.
  SetEscapeId(wxID_CLOSE);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  // A single stretch before the button pushes it to the right edge.
  buttons->AddStretchSpacer();
  buttons->Add(close, 0, wxALL, 10);
  stack->Add(buttons, 0, wxEXPAND | wxALL, 5);

  SetSizer(stack);
  CentreOnParent();
}

// The close button carries wxID_OK, which a dialog handles by itself, so no handler or escape id
// is set here. The show handler at the end settles the final height, since the size given above is
// only a starting point.
AboutDialog::AboutDialog(wxWindow* parent) : wxDialog(parent, wxID_ANY, "About TALVORIN", wxDefaultPosition, wxSize(500, 450)) {
  ui::set_window_icon(*this);
  auto* stack = new wxBoxSizer(wxVERTICAL);

  auto* banner = new wxPanel(this);
  banner->SetBackgroundColour(kBlue);
  auto* banner_stack = new wxBoxSizer(wxVERTICAL);
  banner_stack->AddSpacer(20);
  banner_stack->Add(label(banner, "TALVORIN", wxFontInfo(28).Bold(), *wxWHITE), 0, wxALIGN_CENTER | wxALL, 5);
  banner_stack->Add(label(banner, "Universal File to PDF Converter", wxFontInfo(12), wxColour(200, 220, 255)), 0,
                    wxALIGN_CENTER | wxALL, 5);
  banner_stack->AddSpacer(20);
  banner->SetSizer(banner_stack);
  stack->Add(banner, 0, wxEXPAND);

  auto* content = new wxPanel(this);
  content->SetBackgroundColour(*wxWHITE);
  auto* content_stack = new wxBoxSizer(wxVERTICAL);
  content_stack->AddSpacer(20);
  content_stack->Add(label(content, "Version 1.0", wxFontInfo(12).Bold(), kBlue), 0, wxALIGN_CENTER | wxALL, 5);
  content_stack->AddSpacer(15);
  auto* description = new wxStaticText(content, wxID_ANY, wxString::FromUTF8(kAboutDescription), wxDefaultPosition,
                                       wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL);
  description->SetFont(wxFont(wxFontInfo(10)));
  // Has to follow the font, as the line breaks are worked out from the width of the text in it.
  // 450 px fits the 500 px dialog with the 15 px border on both sides, which leaves 470.
  description->Wrap(450);
  description->SetInitialSize();  // measured again, in its own font and wrapped
  content_stack->Add(description, 0, wxALIGN_CENTER | wxALL, 15);
  content_stack->AddStretchSpacer();
  content->SetSizer(content_stack);
  stack->Add(content, 1, wxEXPAND);

  auto* close = new wxButton(this, wxID_OK, "Close", wxDefaultPosition, wxSize(100, -1));
  close->SetDefault();
  close->SetBackgroundColour(kBlue);
  close->SetForegroundColour(*wxWHITE);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->AddStretchSpacer();
  buttons->Add(close, 0, wxALL, 15);
  buttons->AddStretchSpacer();
  stack->Add(buttons, 0, wxEXPAND);

  SetSizer(stack);
  CentreOnParent();
  // Taller than 450 px where the desktop's fonts need it, so no line of the text is cut
  // off; the text is measured for good only once the dialog is shown.
  Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
    // Lets other handlers of the show event run as well.
    event.Skip();
    // The same event also comes when the dialog is hidden.
    if (!event.IsShown()) return;
    // Drops the cached best size, or the next line could get the one measured before the dialog
    // was shown.
    InvalidateBestSize();
    // Only ever grows: a need of 480 px raises a 450 px dialog to 480, while 430 leaves it alone.
    // The width stays, and centring again makes up for the added height.
    if (const int needed = GetBestSize().y; needed > GetSize().y) {
      SetSize(wxSize(GetSize().x, needed));
      CentreOnParent();
    }
  });
}

}  // namespace talvorin::app
