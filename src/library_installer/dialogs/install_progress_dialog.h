// The progress dialog of an installation the user asked for: the packages, a progress
// text, a gauge, a status text and a Close button that is enabled once every package
// has been tried. The installation runs on a thread of its own, started with the
// dialog; closing the dialog early does not stop it, and its final box still shows.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/dialog.h>

#include "library_installer/installation.h"

class wxButton;
class wxGauge;
class wxStaticText;

namespace talvorin::library_installer {

struct InstallOptions {
  std::chrono::milliseconds limit = kInstallLimit;  // for each package
  OnInstalled on_installed;                         // on the installation thread
};

class InstallProgressDialog : public wxDialog {
 public:
  // Runs a call on the GUI thread, in the order posted; drops it once the window that
  // posts is gone.
  using Post = std::function<void(std::function<void()>)>;

  // parent: the main window, whose post hands the thread's updates to the GUI thread.
  InstallProgressDialog(wxWindow* parent, std::vector<std::string> packages, std::string file_name, Post post,
                        InstallOptions options = {});
  ~InstallProgressDialog() override;

  const std::vector<std::string> packages;
  const std::string file_name;  // the file whose failure led here; kept, not shown

  wxStaticText* progress_text = nullptr;
  wxGauge* gauge = nullptr;
  wxStaticText* status_text = nullptr;
  wxButton* close_btn = nullptr;

  // The dialog as long as it lives; read and cleared on the GUI thread only.
  struct Link {
    InstallProgressDialog* dialog = nullptr;
  };

 private:
  void build();

  std::shared_ptr<Link> link_;
};

}  // namespace talvorin::library_installer
