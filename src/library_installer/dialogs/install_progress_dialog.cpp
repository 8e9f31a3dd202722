/*
 * Builds the progress dialog, then starts a detached thread that runs the installation and reports
 * through PostedProgressView. Each report becomes a closure handed to post, so the widgets are
 * touched on the GUI thread alone. View and dialog share a Link: the destructor clears its pointer
 * and each closure tests it before using the dialog, which is how the thread can outlive the
 * window.
 */
#include "library_installer/dialogs/install_progress_dialog.h"

#include <thread>

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "library_installer/install_texts.h"
#include "ui/app_icon.h"
#include "ui/message_boxes.h"

namespace talvorin::library_installer {

namespace {

// The installation thread's updates, posted to the GUI thread; those that find the
// dialog gone are dropped, all but the final box.
class PostedProgressView : public InstallProgressView {
 public:
  PostedProgressView(InstallProgressDialog::Post post, std::shared_ptr<InstallProgressDialog::Link> link)
      : post_(std::move(post)), link_(std::move(link)) {}

  void set_gauge(int value) override {
    on_dialog([value](InstallProgressDialog& d) { d.gauge->SetValue(value); });
  }
  void set_progress_text(const std::string& text) override {
    // text is copied into the closure, since the caller's string may be gone when the GUI thread
    // gets to it.
    on_dialog([text](InstallProgressDialog& d) { show(d, d.progress_text, text); });
  }
  void set_status_text(const std::string& text) override {
    on_dialog([text](InstallProgressDialog& d) { show(d, d.status_text, text); });
  }
  void finish(const Box& box) override {
    // Posted directly instead of through on_dialog, which would drop the box together with the
    // dialog. The box has no parent for the same reason.
    post_([link = link_, box] {
      if (link->dialog) link->dialog->close_btn->Enable();
      ui::show_box(nullptr, box);
    });
  }

 private:
  static void show(InstallProgressDialog& dialog, wxStaticText* label, const std::string& text) {
    label->SetLabel(wxString::FromUTF8(text));
    dialog.Layout();  // centred again at its new width
  }

  void on_dialog(std::function<void(InstallProgressDialog&)> change) {
    // The pointer is tested when the call runs, not when it is posted, because the dialog may
    // close in between. Test, use and clearing share the GUI thread, so Link needs no lock.
    post_([link = link_, change = std::move(change)] {
      if (link->dialog) change(*link->dialog);
    });
  }

  InstallProgressDialog::Post post_;
  std::shared_ptr<InstallProgressDialog::Link> link_;
};

wxStaticText* centred_text(wxWindow* parent, const std::string& text, const wxFont& font) {
  auto* label = new wxStaticText(parent, wxID_ANY, wxString::FromUTF8(text), wxDefaultPosition, wxDefaultSize,
                                 wxALIGN_CENTRE_HORIZONTAL);
  label->SetFont(font);
  label->SetInitialSize();  // measured again in its own font
  return label;
}

}  // namespace

InstallProgressDialog::InstallProgressDialog(wxWindow* parent, std::vector<std::string> packages_to_install,
                                             std::string file_name_, Post post, InstallOptions options)
    : wxDialog(parent, wxID_ANY, texts::kProgressTitle, wxDefaultPosition, wxSize(500, 300)),
      packages(std::move(packages_to_install)),
      file_name(std::move(file_name_)),
      link_(std::make_shared<Link>(Link{this})) {
  ui::set_window_icon(*this);
  // Must come before the thread starts: posted updates use the widget pointers that build sets.
  build();
  CentreOnParent();

  auto view = std::make_shared<PostedProgressView>(std::move(post), link_);
  // The closure owns copies of all it needs and does not capture this, as the dialog may be
  // destroyed while packages are still being installed.
  std::thread([packages = packages, view, options = std::move(options)] {
    try {
      run_installation(packages, *view, options.limit, options.on_installed);
    } catch (...) {
      // A thread must not end the application; what was posted stands.
    }
  }).detach();
}

// Runs before the base class deletes the child widgets, so later closures find null instead of
// dangling pointers.
InstallProgressDialog::~InstallProgressDialog() { link_->dialog = nullptr; }

void InstallProgressDialog::build() {
  const wxFont normal(wxFontInfo(10));
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->AddSpacer(20);
  column->Add(centred_text(this, texts::kProgressHeading, wxFont(wxFontInfo(12).Bold())), 0,
              wxALIGN_CENTER_HORIZONTAL | wxALL, 10);
  column->Add(centred_text(this, texts::package_lines(packages), normal), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 10);

  progress_text = centred_text(this, texts::kPreparing, GetFont());
  progress_text->SetForegroundColour(wxColour(0, 120, 215));
  column->Add(progress_text, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 10);

  // The range of 100 matches the percentages that run_installation sends.
  gauge = new wxGauge(this, wxID_ANY, 100);
  column->Add(gauge, 0, wxEXPAND | wxALL, 20);

  status_text = centred_text(this, "", GetFont());
  status_text->SetForegroundColour(wxColour(100, 100, 100));
  column->Add(status_text, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->AddStretchSpacer();
  close_btn = new wxButton(this, wxID_CLOSE, "Close");
  // Stays disabled until finish enables it, after the last package has been tried.
  close_btn->Disable();
  row->Add(close_btn, 0, wxALL, 10);
  column->Add(row, 0, wxEXPAND | wxALL, 5);
  SetSizer(column);

  close_btn->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Close(); });
}

}  // namespace talvorin::library_installer
