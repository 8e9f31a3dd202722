// The start button and a run seen from the window.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include <wx/button.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include "app/app.h"
#include "app/main_frame.h"
#include "app/output_panel.h"
#include "app/wx_run_view.h"
#include "converter/pdf_converter.h"
#include "gui/gui_test_support.h"
#include "html/html_test_support.h"
#include "support/pdf_fixtures.h"
#include "support/test_support.h"

namespace talvorin::app {
namespace {

using test::cell;
using test::DialogRecorder;
using test::pump;
using test::pump_until;
namespace fs = std::filesystem;

// Hands the event straight to the button's handlers and returns when they are done. What the
// handler does at once can therefore be checked without a pump, while posted work still needs one.
void click(wxButton* button) {
  wxCommandEvent event(wxEVT_BUTTON, button->GetId());
  event.SetEventObject(button);
  button->ProcessWindowEvent(event);
}

class RunTest : public testing::Test {
 protected:
  void SetUp() override {
    frame = new MainFrame();
    frame->Show();
    out = frame->output_panel;
    pump();
  }
  void TearDown() override {
    // A test that destroys the window itself sets frame to null, so it is not destroyed a second
    // time here.
    if (frame) frame->Destroy();
    pump();
  }

  // Also true before a run. It marks the end only after a click, which disables the button before
  // it returns.
  bool idle_again() { return out->start_btn->IsEnabled(); }

  // Starts a run of the file, waits until it is under way, closes the window and
  // ends as the application does; for a death test.
  [[noreturn]] void close_during_run(const std::string& file, const std::function<bool()>& under_way) {
    frame->file_panel->add_files_to_list({file});
    out->output_folder->SetValue(wxString::FromUTF8(target.path()));
    // Held weakly so that the test does not keep the converter alive itself. After the window has
    // gone, only a conversion still at work can do that.
    std::weak_ptr<PDFConverter> engine = frame->converter;
    click(out->start_btn);
    pump_until(under_way);
    wxWeakRef<MainFrame> window(frame);
    frame->Close();
    // Close() does not delete the window at once; the weak reference turns null when it has really
    // gone. Only then is the question of remaining conversions put, as at the application's end.
    pump_until([&] { return !window; });
    end_now_if_conversions_remain(engine);
    // The code differs from the expected 0, so a call that returns while a conversion is stuck
    // fails the death test instead of passing for a quick end.
    std::exit(3);  // still here: the process would wait
  }

  DialogRecorder dialogs;
  test::TempDir in, target;
  MainFrame* frame = nullptr;
  // Belongs to frame and goes with it, so it must not be used once the window has been destroyed.
  OutputPanel* out = nullptr;
};

TEST_F(RunTest, ConvertsTheCheckedFilesAndShowsEachOutcome) {
  const std::string good = in.write("good.pdf", test::make_pdf({{}, {}}));
  const std::string gone = in.write("gone.pdf", test::make_pdf({{}}));
  const std::string skipped = in.write("skipped.pdf", test::make_pdf({{}}));
  frame->file_panel->add_files_to_list({good, gone, skipped});
  // Removed only after it was listed, so the list accepts the file and the failure comes from the
  // conversion.
  fs::remove(gone);
  // The list control is told by a hand-made event that row 2, counted from 0, was unchecked, which
  // is skipped.pdf.
  wxListEvent uncheck(wxEVT_LIST_ITEM_UNCHECKED, frame->file_panel->list_ctrl->GetId());
  uncheck.SetIndex(2);
  frame->file_panel->list_ctrl->ProcessWindowEvent(uncheck);
  // Neither level of this folder exists yet; the run has to create both for good.pdf to be found
  // below.
  const std::string folder = target / "new/nested";
  out->output_folder->SetValue(wxString::FromUTF8(folder));

  click(out->start_btn);
  EXPECT_FALSE(out->start_btn->IsEnabled());
  EXPECT_EQ(out->start_btn->GetLabel(), "Converting...");
  // The button and the two boxes are awaited together, as neither alone shows that the other has
  // arrived.
  ASSERT_TRUE(pump_until([&] { return idle_again() && dialogs.titles().size() == 2; }));

  wxListCtrl* list = frame->file_panel->list_ctrl;
  EXPECT_EQ(cell(list, 0, 4), "✓ Completed");
  EXPECT_EQ(cell(list, 1, 4), "✗ Error");
  EXPECT_EQ(cell(list, 2, 4), "Pending");
  EXPECT_EQ(out->start_btn->GetLabel(), wxString::FromUTF8("▶ START CONVERSION"));
  EXPECT_EQ(frame->statusbar->GetStatusText(0), "Conversion completed!");
  EXPECT_EQ(frame->statusbar->GetStatusText(1), "3 files in list");

  ASSERT_EQ(dialogs.titles(), (std::vector<std::string>{"Conversion Error", "Conversion Complete"}));
  // rfind with position 0 can match only at the start, so this tests how the message begins and
  // leaves the reason open.
  EXPECT_EQ(dialogs.shown[0].message.rfind("Error converting gone.pdf:\n", 0), 0u) << dialogs.shown[0].message;
  EXPECT_TRUE(dialogs.shown[0].style & wxICON_ERROR);
  // The total is 2 and not 3: the unchecked file is not counted, though the status bar still has
  // it among the 3 listed.
  EXPECT_EQ(dialogs.shown[1].message, "Conversion completed!\n\nSuccessfully converted: 1 out of 2 file(s).");
  EXPECT_TRUE(dialogs.shown[1].style & wxICON_INFORMATION);

  EXPECT_EQ(test::read_pdf(folder + "/good.pdf").pages, 2);
  EXPECT_FALSE(fs::exists(folder + "/skipped.pdf"));
}

TEST_F(RunTest, StartRefusesWithoutSelectionOrFolder) {
  frame->file_panel->add_files_to_list({in.write("a.pdf", test::make_pdf({{}}))});
  out->output_folder->SetValue("");
  click(out->start_btn);
  wxListEvent uncheck(wxEVT_LIST_ITEM_UNCHECKED, frame->file_panel->list_ctrl->GetId());
  uncheck.SetIndex(0);
  frame->file_panel->list_ctrl->ProcessWindowEvent(uncheck);
  // The folder is still empty at this second click, yet the missing selection is what gets
  // reported, so the selection is checked before the folder.
  click(out->start_btn);
  pump();

  ASSERT_EQ(dialogs.titles(), (std::vector<std::string>{"Output Folder Required", "No Files Selected"}));
  EXPECT_EQ(dialogs.shown[0].message, "Please select an output folder.");
  EXPECT_EQ(dialogs.shown[1].message,
            "Please select at least one file to convert.\n\nClick on files in the list to select/deselect them.");
  for (const auto& shown : dialogs.shown) EXPECT_TRUE(shown.style & wxICON_WARNING);
  EXPECT_TRUE(out->start_btn->IsEnabled());
  EXPECT_EQ(frame->file_panel->list_ctrl->GetItemCount(), 1);
  EXPECT_EQ(cell(frame->file_panel->list_ctrl, 0, 4), "Pending");
}

TEST_F(RunTest, ReportsReachingAClosedWindowAreDropped) {
  // The shared pointer keeps the view usable after the window has gone, as a running conversion
  // would.
  std::shared_ptr<WxRunView> view = frame->run_view();
  frame->file_panel->add_files_to_list({"/in/a.pdf"});
  // Queued before the window goes, and made after it has gone.
  view->update_file_status("/in/a.pdf", "✓ Completed");
  view->show_box({"Conversion Complete", "done", Icon::Information});
  frame->Destroy();
  frame = nullptr;
  view->update_status_bar("Conversion completed!", "1 files in list");
  view->enable_start();
  view->show_install_dialog("a.pdf", {"libqpdf29"}, "missing");
  // Both groups of reports are dealt with only here, along with the window's deletion. No box may
  // come of them, and none may touch the deleted window.
  pump();
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(RunTest, ClosingTheWindowDuringARunEndsTheProcessAtOnce) {
  // In this style the child process starts the test program afresh and runs this test up to the
  // death statement. A plain fork would copy a window program without its other threads.
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  // Opening a FIFO nobody writes to blocks: a conversion that never ends.
  const std::string stuck = in / "stuck.pdf";
  ASSERT_EQ(mkfifo(stuck.c_str(), 0600), 0);
  // Under way: the row says so and the output's name is taken.
  EXPECT_EXIT(close_during_run(stuck,
                               [&] {
                                 return cell(frame->file_panel->list_ctrl, 0, 4) == "Converting... (1/1)" &&
                                        !target.files().empty();
                               }),
              testing::ExitedWithCode(0), "");
  // Nothing half-made stays behind: no placeholder under the final name, no staging file.
  EXPECT_TRUE(target.files().empty());
}

// The quick end takes Chromium and its profile folder with it, before it returns.
TEST_F(RunTest, ClosingTheWindowWhileChromiumWorksLeavesNoChromiumAndNoProfile) {
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  test::TempDir temp;  // where Chromium's profile folder goes
  const std::string mark = test::unique_mark();
  // An empty string stands for a variable that was not set, so the end of the test can tell
  // whether to restore or remove it.
  const std::string old_temp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
  ::setenv("TMPDIR", temp.path().c_str(), 1);
  ::setenv("TALVORIN_TEST_MARK", mark.c_str(), 1);  // inherited by every process of the run
  // The page asks for this image, and reading a FIFO without a writer blocks, so the page never
  // finishes loading and Chromium is still at work when the window closes.
  ASSERT_EQ(mkfifo((in / "never.png").c_str(), 0600), 0);
  const std::string page = in.write("loading.html", "<h1>Loading</h1><img src='never.png'>");
  EXPECT_EXIT(close_during_run(page,
                               [&] {
                                 for (const auto& p : test::processes_marked("TALVORIN_TEST_MARK", mark))
                                   if (p.find("chrom") != std::string::npos) return true;
                                 return false;
                               }),
              testing::ExitedWithCode(0), "");
  if (old_temp.empty()) ::unsetenv("TMPDIR"); else ::setenv("TMPDIR", old_temp.c_str(), 1);
  ::unsetenv("TALVORIN_TEST_MARK");
  EXPECT_EQ(test::processes_marked("TALVORIN_TEST_MARK", mark), std::vector<std::string>{});
  // The test's own folders of the ended process stay there; Chromium's must not.
  for (const std::string& name : temp.files()) EXPECT_EQ(name.rfind("talvorin-chromium.", 0), std::string::npos) << name;
}

TEST_F(RunTest, AFinishedRunLeavesNothingToEndTheProcessFor) {
  frame->file_panel->add_files_to_list({in.write("a.pdf", test::make_pdf({{}}))});
  out->output_folder->SetValue(wxString::FromUTF8(target.path()));
  std::weak_ptr<PDFConverter> engine = frame->converter;
  click(out->start_btn);
  ASSERT_TRUE(pump_until([&] { return idle_again() && !dialogs.shown.empty(); }));
  frame->Destroy();
  frame = nullptr;
  // The converter is freed only when the window and the run have both let go of it. The run may do
  // so slightly later, hence the wait.
  EXPECT_TRUE(pump_until([&] { return engine.expired(); }));
  // With the converter gone there is nothing to end for, and coming back from this call is the
  // check itself: ending here would take the whole test program along.
  end_now_if_conversions_remain(engine);  // returns
}

}  // namespace
}  // namespace talvorin::app
