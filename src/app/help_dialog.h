// Help (F1): three pages of fixed, read-only text. About: name, version, description.
#pragma once

#include <wx/dialog.h>

class wxNotebook;

namespace talvorin::app {

class HelpDialog : public wxDialog {
 public:
  explicit HelpDialog(wxWindow* parent);

  wxNotebook* notebook = nullptr;
};

class AboutDialog : public wxDialog {
 public:
  explicit AboutDialog(wxWindow* parent);
};

}  // namespace talvorin::app
