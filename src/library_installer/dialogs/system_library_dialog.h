// Explains a conversion that failed because a system library (GTK+ or Cairo) is
// missing, which no back-end package brings, and points to the GTK runtime installer.
#pragma once

#include <functional>
#include <string>

#include <wx/dialog.h>

class wxButton;
class wxStaticText;

namespace talvorin::library_installer {

class SystemLibraryDialog : public wxDialog {
 public:
  // parent: the main window; error_msg: the failure's message as it was.
  SystemLibraryDialog(wxWindow* parent, const std::string& file_name, const std::string& error_msg);

  // Opens an address in the default web browser; tests put a recorder in its place.
  std::function<void(const std::string& address)> open_address;

  wxStaticText* error_text = nullptr;
  wxStaticText* address_text = nullptr;  // a left click opens it
  wxButton* open_btn = nullptr;          // opens it and leaves the dialog open
  wxButton* ok_btn = nullptr;

 private:
  void build(const std::string& file_name, const std::string& error_msg);
  void open_installer_page();
};

}  // namespace talvorin::library_installer
