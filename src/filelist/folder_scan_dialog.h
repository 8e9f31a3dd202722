// The modeless dialog of Add Folder: the walk runs on a thread of its own while the
// dialog shows the estimated progress, the folder being walked and the files found so
// far. A timer polls for the walk's end; then what was found goes to the list.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/timer.h>

#include "filelist/folder_walk.h"

class wxButton;
class wxGauge;
class wxStaticText;

namespace talvorin::filelist {

class FileListPanel;
class FolderScanProgressDialog;

// One scan, shared by the dialog and its thread: either may outlive the other.
struct FolderScan {
  explicit FolderScan(std::string folder) : folder_path(std::move(folder)) {}

  const std::string folder_path;
  std::atomic<bool> cancelled{false};
  std::atomic<bool> scan_complete{false};
  // Set before scan_complete, read after it is seen: the paths found, or nothing after
  // a cancel or a failure.
  std::optional<std::vector<std::string>> files = std::vector<std::string>{};

  // Queues call for the dialog on the GUI thread; dropped once the dialog is gone.
  void post(std::function<void(FolderScanProgressDialog&)> call);
  // The dialog is going: nothing reaches it from now on.
  void detach();
  void mark_complete();
  // Waits at most timeout for the scan to complete; true when it has.
  bool wait_complete(std::chrono::milliseconds timeout);

 private:
  friend class FolderScanProgressDialog;
  std::mutex mutex_;
  std::condition_variable completed_;
  FolderScanProgressDialog* dialog_ = nullptr;
};

class FolderScanProgressDialog : public wxDialog {
 public:
  // The walk: add_folder_files over the panel's supported formats, unless given.
  using Walk = std::function<std::optional<std::vector<std::string>>(
      const std::string& folder, const ScanProgressCallback& progress, const std::atomic<bool>* cancelled)>;

  // Builds the dialog and starts the scan thread.
  FolderScanProgressDialog(FileListPanel* parent, const std::string& folder_path, Walk walk = {});
  ~FolderScanProgressDialog() override;
  bool Destroy() override;

  void start_timer();
  void on_timer(wxTimerEvent& event);
  void on_cancel(wxCommandEvent& event);
  void on_close(wxCloseEvent& event);
  // Hands what was found to the list, then closes (GUI thread).
  void process_files();
  // Stops the timer and destroys the dialog; success changes nothing.
  void close_dialog(bool success);

  // The progress callback, on the scan thread: everything it shows is posted.
  static void update_progress(FolderScan& scan, int progress, std::size_t dirs_scanned, std::size_t total_dirs,
                              std::size_t files_found, const std::string& current_dir);
  // The scan thread's body.
  static void scan_folder(const std::shared_ptr<FolderScan>& scan, const Walk& walk);

  const std::shared_ptr<FolderScan>& scan() const { return scan_; }

  wxStaticText* path_text = nullptr;
  wxGauge* gauge = nullptr;
  wxStaticText* status_text = nullptr;
  wxButton* cancel_btn = nullptr;
  std::unique_ptr<wxTimer> timer;

 private:
  void set_status(const std::string& text);

  FileListPanel* panel_;
  std::shared_ptr<FolderScan> scan_;
};

}  // namespace talvorin::filelist
