/*
 * Runs the folder scan dialog against a scripted walk, so that a test decides what progress is
 * reported and when the scan ends. The walk runs on the dialog's worker thread, makes its reports,
 * then blocks on a condition variable until release(). Meanwhile the test, on the GUI thread,
 * inspects the dialog, cancels it or closes it. A test sets walk.result first, then calls
 * release() and pumps events until the dialog is gone, and finally looks at the file panel. The
 * last test uses the panel's own scan on a real folder tree instead.
 */
#include "filelist/folder_scan_dialog.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/stattext.h>

#include "app/main_frame.h"
#include "filelist/file_list_panel.h"
#include "gui/gui_test_support.h"
#include "support/test_support.h"

namespace talvorin::filelist {
namespace {

using test::cell;
using test::click;
using test::DialogRecorder;
using test::pump;
using test::pump_until;
using Paths = std::vector<std::string>;

// A walk that reports what the test tells it to and then waits for its release.
struct ScriptedWalk {
  // Guards released and waiting, which both threads use. result is written without the lock and so
  // must be set before release(), whose locking makes the value visible to the walk.
  std::mutex mutex;
  std::condition_variable changed;
  bool released = false, waiting = false;
  // An empty list means a walk that found nothing; nullopt means one that failed or was cancelled.
  std::optional<Paths> result = Paths{};

  // The returned function keeps a pointer to this object, so the ScriptedWalk must outlive the
  // thread that runs it. The reports are copied into it.
  FolderScanProgressDialog::Walk walk(std::vector<std::tuple<int, int, int, int, std::string>> reports) {
    return [this, reports](const std::string&, const ScanProgressCallback& progress,
                           const std::atomic<bool>* cancelled) -> std::optional<Paths> {
      // Reports come before waiting is set, so once is_waiting() is true they have all been made.
      for (const auto& [p, d, t, f, place] : reports) progress(p, d, t, f, place);
      std::unique_lock lock(mutex);
      waiting = true;
      changed.notify_all();
      // The predicate also covers a release() that came before the wait: it then returns at once.
      changed.wait(lock, [&] { return released; });
      // Cancelling wins over the scripted result, even if that holds files.
      if (cancelled->load()) return std::nullopt;
      return result;
    };
  }
  bool is_waiting() {
    std::lock_guard lock(mutex);
    return waiting;
  }
  // Can be called again without harm, since released stays true. TearDown relies on this after
  // tests that have already released the walk.
  void release() {
    std::lock_guard lock(mutex);
    released = true;
    changed.notify_all();
  }
};

// The scan dialogs alive now.
std::vector<FolderScanProgressDialog*> scan_dialogs() {
  std::vector<FolderScanProgressDialog*> found;
  // A window that has been told to go stays in wxTopLevelWindows until its deletion is carried
  // out, so those being deleted are left out.
  for (wxWindow* window : wxTopLevelWindows)
    if (auto* d = dynamic_cast<FolderScanProgressDialog*>(window); d && !d->IsBeingDeleted()) found.push_back(d);
  return found;
}

class FolderScanTest : public testing::Test {
 protected:
  void SetUp() override {
    frame = new app::MainFrame();
    frame->Show();
    panel = frame->file_panel;
    pump();
  }
  void TearDown() override {
    // The order matters: a walk still blocked would keep its thread waiting, and the dialog, a
    // child of the panel, has to close before the frame is destroyed.
    walk.release();
    pump_until([] { return scan_dialogs().empty(); }, std::chrono::seconds(5));
    frame->Destroy();
    pump();
  }

  // Returns with the walk blocked and its reports already handled by the dialog. The dialog
  // deletes itself when the scan ends, so the pointer is good only until the walk is released or
  // the dialog is closed.
  FolderScanProgressDialog* open(std::vector<std::tuple<int, int, int, int, std::string>> reports) {
    auto* dialog = new FolderScanProgressDialog(panel, "/some/folder", walk.walk(std::move(reports)));
    dialog->Show();
    dialog->start_timer();
    EXPECT_TRUE(pump_until([&] { return walk.is_waiting(); }));
    // The reports were made on the worker thread and reach the dialog as queued events; this
    // delivers those still waiting.
    pump();
    return dialog;
  }
  std::string status(FolderScanProgressDialog* d) { return d->status_text->GetLabel().utf8_string(); }

  DialogRecorder dialogs;
  app::MainFrame* frame = nullptr;
  FileListPanel* panel = nullptr;
  ScriptedWalk walk;
};

TEST_F(FolderScanTest, ShowsProgressWhileTheWindowStaysResponsive) {
  // The numbers are percent, folders done, folders in total and files found, so the second report
  // reads 45 %, folder 10 of 22, 7 files.
  auto* dialog = open({{0, 1, 0, 0, "Chosen"}, {45, 10, 22, 7, "sub/deeper"}, {46, 11, 22, 8, "sub/other"}});
  EXPECT_EQ(dialog->GetTitle(), "Scanning Folder...");
  EXPECT_EQ(dialog->GetSize(), wxSize(500, 200));
  EXPECT_EQ(dialog->gauge->GetRange(), 100);
  EXPECT_EQ(dialog->gauge->GetValue(), 46);
  // 46 % on folder 11 changes the gauge only; the text is the last one due.
  EXPECT_EQ(status(dialog), "Scanning: sub/deeper\nDirectories: 10/22 | Files found: 7");
  EXPECT_EQ(dialog->cancel_btn->GetId(), wxID_CANCEL);

  // The walk is under way; the window still handles what is sent to it.
  bool handled = false;
  // Queued like any other event, so it runs only if the scan leaves the event loop free.
  frame->CallAfter([&] { handled = true; });
  EXPECT_TRUE(pump_until([&] { return handled; }, std::chrono::seconds(5)));
  EXPECT_EQ(scan_dialogs().size(), 1u);

  walk.result = Paths{"/in/a.pdf", "/in/b.txt"};
  walk.release();
  EXPECT_TRUE(pump_until([] { return scan_dialogs().empty(); }));
  ASSERT_EQ(panel->list_ctrl->GetItemCount(), 2);
  EXPECT_EQ(cell(panel->list_ctrl, 1, 1), "b.txt");
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(FolderScanTest, CancelAddsNothingAndShowsNothing) {
  auto* dialog = open({{0, 1, 0, 0, "Chosen"}});
  click(dialog->cancel_btn);
  // Cancel is a request: the dialog stays open with its button disabled until the walk returns.
  EXPECT_EQ(status(dialog), "Cancelling...");
  EXPECT_FALSE(dialog->cancel_btn->IsEnabled());
  // A file the walk would have delivered, to show that cancelling discards it.
  walk.result = Paths{"/in/a.pdf"};
  walk.release();
  EXPECT_TRUE(pump_until([] { return scan_dialogs().empty(); }));
  EXPECT_EQ(panel->list_ctrl->GetItemCount(), 0);
  EXPECT_TRUE(dialogs.shown.empty());
}

// The close box while the walk is stuck: the dialog goes within about a second, and
// what the thread posts afterwards is dropped.
TEST_F(FolderScanTest, TheCloseBoxWaitsAtMostASecond) {
  auto* dialog = open({{0, 1, 0, 0, "Chosen"}});
  const auto start = std::chrono::steady_clock::now();
  dialog->Close();
  // Close() itself does the waiting, so timing the call is enough. The limit leaves 900 ms of
  // slack above the second for a slow machine.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1900));
  pump();
  EXPECT_TRUE(scan_dialogs().empty());
  walk.release();
  // Gives the freed thread time to finish and post its result; the pump() after it would then
  // deliver anything not dropped.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  pump();
  EXPECT_EQ(panel->list_ctrl->GetItemCount(), 0);
}

TEST_F(FolderScanTest, AFailedWalkSaysSoAndCloses) {
  // A percentage of -1 marks an error: the status text changes to a fixed message and the gauge
  // keeps its value.
  auto* dialog = open({{-1, 0, 0, 0, "Error: disk on fire"}});
  EXPECT_EQ(status(dialog), "Error scanning folder");
  EXPECT_EQ(dialog->gauge->GetValue(), 0);
  // nullopt without a cancel is a failed walk. It closes the dialog without a message box.
  walk.result = std::nullopt;
  walk.release();
  EXPECT_TRUE(pump_until([] { return scan_dialogs().empty(); }));
  EXPECT_TRUE(dialogs.shown.empty());
}

// Add Folder on a real tree: the chooser, the walk, and the files in walk order.
TEST_F(FolderScanTest, AddFolderAddsTheSupportedFilesOfARealTree) {
  test::TempDir dir;
  const std::string a = dir.write("Tree/a.pdf", "x");
  // An unsupported extension, which the walk must pass over.
  dir.write("Tree/skip.gz", "x");
  const std::string b = dir.write("Tree/sub/b.md", "x");
  // (The chooser itself is the panel test's business: GTK's tells no path unshown.)
  panel->scan_folder(dir / "Tree");
  EXPECT_TRUE(pump_until([] { return scan_dialogs().empty(); }));
  ASSERT_EQ(panel->list_ctrl->GetItemCount(), 2);
  EXPECT_EQ(cell(panel->list_ctrl, 0, 1), "a.pdf");
  EXPECT_EQ(cell(panel->list_ctrl, 1, 1), "b.md");

  // Nothing supported: the notice, and nothing added.
  std::filesystem::create_directories(dir / "Empty");
  panel->scan_folder(dir / "Empty");
  EXPECT_TRUE(pump_until([] { return scan_dialogs().empty(); }));
  EXPECT_EQ(dialogs.titles(), std::vector<std::string>{"No Files Found"});
  // The two rows from the first scan are still there.
  EXPECT_EQ(panel->list_ctrl->GetItemCount(), 2);
}

}  // namespace
}  // namespace talvorin::filelist
