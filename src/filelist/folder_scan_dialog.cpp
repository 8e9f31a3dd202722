/*
 * Runs a folder walk on a detached thread and shows its progress in a dialog, the two joined by a
 * shared FolderScan. The worker touches no widget itself: it posts closures that the GUI thread
 * runs while the dialog is still attached. It stores the result first and raises the completion
 * flag last; a polling timer sees the flag and either hands the paths to the panel or just closes.
 * Cancelling only sets a flag that the walk has to notice. The constructor starts the thread but
 * not the timer, so start_timer() must be called as well.
 */
#include "filelist/folder_scan_dialog.h"

#include <algorithm>
#include <exception>
#include <thread>

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "filelist/file_list_panel.h"
#include "ui/app_icon.h"

namespace talvorin::filelist {

namespace {

constexpr int kPollMilliseconds = 50;
constexpr auto kCloseWait = std::chrono::milliseconds(1000);
// After the timer sees the end: the final figures stay up a moment.
constexpr int kSettleMilliseconds = 100;

wxString utf8(const std::string& text) { return wxString::FromUTF8(text); }

}  // namespace

void FolderScan::post(std::function<void(FolderScanProgressDialog&)> call) {
  // Held across CallAfter, so detach() cannot clear the pointer, and the dialog cannot finish its
  // destructor, between the test and the queuing.
  std::lock_guard lock(mutex_);
  if (!dialog_) return;
  // Looked up again when it runs: the dialog may have gone meanwhile.
  dialog_->CallAfter([this, keep = dialog_->scan(), call = std::move(call)] {
    FolderScanProgressDialog* dialog = nullptr;
    {
      std::lock_guard lock(mutex_);
      dialog = dialog_;
    }
    // Runs with the mutex released: call may end in close_dialog(), whose Destroy() takes the same
    // non-recursive mutex in detach().
    if (dialog) call(*dialog);
  });
}

void FolderScan::detach() {
  std::lock_guard lock(mutex_);
  dialog_ = nullptr;
}

void FolderScan::mark_complete() {
  std::lock_guard lock(mutex_);
  // Set under the mutex, so wait_complete() cannot test the flag, miss the notify and then sleep.
  // The release store also publishes files to a thread that reads the flag with acquire.
  scan_complete.store(true, std::memory_order_release);
  completed_.notify_all();
}

bool FolderScan::wait_complete(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return completed_.wait_for(lock, timeout, [&] { return scan_complete.load(std::memory_order_acquire); });
}

FolderScanProgressDialog::FolderScanProgressDialog(FileListPanel* parent, const std::string& folder_path, Walk walk)
    : wxDialog(parent, wxID_ANY, "Scanning Folder...", wxDefaultPosition, wxSize(500, 200)),
      panel_(parent),
      scan_(std::make_shared<FolderScan>(folder_path)) {
  ui::set_window_icon(*this);
  auto* stack = new wxBoxSizer(wxVERTICAL);
  stack->AddSpacer(20);

  auto* heading = new wxStaticText(this, wxID_ANY, "Scanning folder for files...");
  heading->SetFont(wxFontInfo(12).Bold());
  heading->SetInitialSize();
  stack->Add(heading, 0, wxALIGN_CENTRE_HORIZONTAL | wxALL, 10);

  path_text = new wxStaticText(this, wxID_ANY, utf8(folder_path), wxDefaultPosition, wxDefaultSize,
                               wxALIGN_CENTRE_HORIZONTAL);
  path_text->SetForegroundColour(wxColour(100, 100, 100));
  path_text->Wrap(450);
  stack->Add(path_text, 0, wxALIGN_CENTRE_HORIZONTAL | wxLEFT | wxRIGHT, 20);
  stack->AddSpacer(10);

  gauge = new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, wxSize(450, 25));
  stack->Add(gauge, 0, wxALIGN_CENTRE_HORIZONTAL | wxLEFT | wxRIGHT, 20);
  stack->AddSpacer(10);

  // As wide as the dialog, so a changing text stays centred without a new layout.
  status_text = new wxStaticText(this, wxID_ANY, "Initializing...", wxDefaultPosition, wxDefaultSize,
                                 wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
  status_text->SetForegroundColour(wxColour(0, 120, 215));
  // Room for two lines from the start, as scan_status_text() puts the folder and the figures on
  // separate lines.
  status_text->SetMinSize(wxSize(-1, 2 * status_text->GetCharHeight()));
  stack->Add(status_text, 0, wxEXPAND | wxLEFT | wxRIGHT, 20);
  stack->AddSpacer(20);

  auto* row = new wxBoxSizer(wxHORIZONTAL);
  cancel_btn = new wxButton(this, wxID_CANCEL, "Cancel");
  row->AddStretchSpacer();
  row->Add(cancel_btn, 0, wxALL, 10);
  row->AddStretchSpacer();
  stack->Add(row, 0, wxEXPAND | wxALL, 5);
  SetSizer(stack);
  Layout();
  CentreOnParent();

  // The handler does not skip the event, so wxDialog's own handling of wxID_CANCEL does not close
  // the dialog while the walk is still stopping.
  cancel_btn->Bind(wxEVT_BUTTON, &FolderScanProgressDialog::on_cancel, this);
  Bind(wxEVT_CLOSE_WINDOW, &FolderScanProgressDialog::on_close, this);

  if (!walk) {
    // The formats are copied here on the GUI thread, so the worker needs neither the panel nor its
    // host.
    walk = [formats = parent->supported_formats()](const std::string& folder, const ScanProgressCallback& progress,
                                                   const std::atomic<bool>* cancelled) {
      return add_folder_files(folder, formats, progress, cancelled);
    };
  }
  {
    // Must come before the thread starts, or its first posts would find no dialog and be dropped.
    std::lock_guard lock(scan_->mutex_);
    scan_->dialog_ = this;
  }
  // Never waited for at exit: a walk still going is abandoned with the process.
  std::thread([scan = scan_, walk = std::move(walk)] { scan_folder(scan, walk); }).detach();
}

FolderScanProgressDialog::~FolderScanProgressDialog() {
  scan_->detach();
  if (timer) timer->Stop();
}

bool FolderScanProgressDialog::Destroy() {
  // A destroyed top-level window is deleted later, from the event loop; detaching now stops queued
  // calls from running in between.
  scan_->detach();
  return wxDialog::Destroy();
}

void FolderScanProgressDialog::start_timer() {
  timer = std::make_unique<wxTimer>(this);
  Bind(wxEVT_TIMER, &FolderScanProgressDialog::on_timer, this, timer->GetId());
  timer->Start(kPollMilliseconds);
}

void FolderScanProgressDialog::scan_folder(const std::shared_ptr<FolderScan>& scan, const Walk& walk) {
  try {
    auto found = walk(
        scan->folder_path,
        [&scan](int progress, std::size_t dirs, std::size_t total, std::size_t files, const std::string& place) {
          update_progress(*scan, progress, dirs, total, files, place);
        },
        &scan->cancelled);
    // A cancel that arrives after the walk's last check still discards a full result.
    if (scan->cancelled.load() || !found)
      scan->files.reset();
    else
      scan->files = std::move(found);
  } catch (const std::exception& e) {
    const std::string text = std::string("Error: ") + e.what();
    scan->post([text](FolderScanProgressDialog& d) { d.set_status(text); });
    scan->files.reset();
  }
  scan->mark_complete();
}

void FolderScanProgressDialog::update_progress(FolderScan& scan, int progress, std::size_t dirs_scanned,
                                               std::size_t total_dirs, std::size_t files_found,
                                               const std::string& current_dir) {
  if (progress < 0) {
    scan.post([](FolderScanProgressDialog& d) {
      d.set_status("Error scanning folder");
      d.gauge->SetValue(0);
    });
    return;
  }
  // Keeps later reports from replacing "Cancelling...".
  if (scan.cancelled.load()) return;
  const int value = std::min(100, progress);
  scan.post([value](FolderScanProgressDialog& d) { d.gauge->SetValue(value); });
  // With 15 of an estimated 35 folders done, progress is 42 and only the gauge moves; at 20
  // folders it is 57, and the text changes because 20 is a multiple of ten.
  if (!scan_status_due(progress, dirs_scanned)) return;
  const std::string text = scan_status_text(dirs_scanned, total_dirs, files_found, current_dir);
  scan.post([text](FolderScanProgressDialog& d) { d.set_status(text); });
}

void FolderScanProgressDialog::on_timer(wxTimerEvent&) {
  if (!scan_->scan_complete.load(std::memory_order_acquire)) return;
  timer->Stop();
  wxMilliSleep(kSettleMilliseconds);
  // Tests for a result, not for paths: an empty vector still goes through process_files(). Posting
  // queues this behind progress calls already waiting.
  if (scan_->files)
    scan_->post([](FolderScanProgressDialog& d) { d.process_files(); });
  else
    scan_->post([](FolderScanProgressDialog& d) { d.close_dialog(false); });
}

void FolderScanProgressDialog::on_cancel(wxCommandEvent&) {
  scan_->cancelled.store(true);
  set_status("Cancelling...");
  cancel_btn->Disable();
}

void FolderScanProgressDialog::on_close(wxCloseEvent&) {
  if (!scan_->scan_complete.load(std::memory_order_acquire)) {
    scan_->cancelled.store(true);
    set_status("Cancelling...");
    // Blocks the GUI thread for at most kCloseWait. The worker can still finish, since post() only
    // queues. If time runs out, the worker carries on with its own share of the scan.
    scan_->wait_complete(kCloseWait);
  }
  close_dialog(false);
}

void FolderScanProgressDialog::process_files() {
  // Needs files to hold a value, which on_timer() checks before posting this.
  panel_->add_found_files(*scan_->files);
  close_dialog(true);
}

void FolderScanProgressDialog::close_dialog(bool) {
  // The timer is null if start_timer() was never called.
  if (timer) timer->Stop();
  Destroy();
}

void FolderScanProgressDialog::set_status(const std::string& text) {
  status_text->SetLabel(utf8(text));
}

}  // namespace talvorin::filelist
