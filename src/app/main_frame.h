// The main window: banner, the Add buttons, the file list, the output panel and the
// status bar. It owns the one conversion engine for the life of the process.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <wx/frame.h>

#include "filelist/file_list_panel.h"

class wxPanel;
class wxButton;

namespace talvorin {
class PDFConverter;
}

namespace talvorin::app {

class OutputPanel;
class WxRunView;

inline constexpr const char* kMainWindowTitle = "TALVORIN - File to PDF Converter";

class MainFrame : public wxFrame, public filelist::FileListHost {
 public:
  MainFrame();
  ~MainFrame() override;

  // Runs and abandoned conversions may outlive the window: they share the engine.
  std::shared_ptr<PDFConverter> converter;
  wxPanel* banner_panel = nullptr;
  filelist::FileListPanel* file_panel = nullptr;
  OutputPanel* output_panel = nullptr;
  wxStatusBar* statusbar = nullptr;
  wxButton* add_files_btn = nullptr;
  wxButton* add_folder_btn = nullptr;

  // Field 0 always; field 1 only when file_count is not empty.
  void update_status_bar(const std::string& message, const std::string& file_count = {}) override;
  const std::set<std::string>& supported_formats() const override;

  // What a run reports, posted to this window; calls made after it is gone are dropped.
  std::shared_ptr<WxRunView> run_view() const { return run_view_; }

  bool Destroy() override;

  void on_exit(wxCommandEvent& event);
  void on_help(wxCommandEvent& event);
  void on_about(wxCommandEvent& event);

  // Page split and combine of the run's PDFs (the run calls them on its worker thread).
  std::vector<std::string> _split_pdf_pages(const std::string& pdf_path, const std::string& output_folder);
  std::string _combine_pdfs(const std::vector<std::string>& paths, const std::string& output_folder);

  // The start-up check for missing back-ends.
  void check_missing_libraries();
  // A conversion failed for want of a system library.
  void show_system_library_error(const std::string& file_name, const std::string& message);
  // A conversion failed for want of installable back-ends: asks whether to install them.
  void show_install_dialog(const std::string& file_name, const std::vector<std::string>& packages,
                           const std::string& message);
  // Installs the packages with the progress dialog; each back-end installed is used by
  // the next conversion.
  void install_missing_libraries(const std::vector<std::string>& packages, const std::string& file_name = {});

 private:
  void build_menu_bar();
  wxPanel* build_banner(wxWindow* parent);
  void build_status_bar();

  std::shared_ptr<WxRunView> run_view_;
};

}  // namespace talvorin::app
