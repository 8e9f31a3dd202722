/*
 * Checks how the main window looks and behaves before any conversion is started: menus, control
 * styles, layout, output fields, status bar and icon. Each MainFrameTest gets a fresh, shown
 * window from WithMainFrame, reads controls through the window's members or finds them by their
 * visible label, and has dialogs caught by a recorder. The AppIconTest cases do without that
 * window and exercise the icon lookup and a bare frame. One of them changes the working folder and
 * the log target, which belong to the whole process, and has to put both back before it ends.
 */
#include "app/main_frame.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/statbox.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include "app/output_panel.h"
#include "gui/gui_test_support.h"
#include "gui/main_frame_fixture.h"
#include "support/test_support.h"
#include "ui/app_icon.h"

namespace talvorin::app {
namespace {

using test::DialogRecorder;
using test::pump;
using test::window_labelled;

class MainFrameTest : public test::WithMainFrame {
 protected:
  // As a fixture member it exists before SetUp builds the window and outlasts TearDown, so a
  // dialog at either end is caught as well.
  DialogRecorder dialogs;
};

TEST_F(MainFrameTest, IsNamedAndSizedAsTheProduct) {
  EXPECT_EQ(frame->GetTitle(), "TALVORIN - File to PDF Converter");
  EXPECT_EQ(frame->GetName(), "TALVORIN - File to PDF Converter");
  EXPECT_EQ(frame->GetSize(), wxSize(1100, 750));
  EXPECT_TRUE(frame->IsShown());
}

TEST_F(MainFrameTest, MenusCarryTheirAcceleratorsAndHelpTexts) {
  wxMenuBar* bar = frame->GetMenuBar();
  ASSERT_EQ(bar->GetMenuCount(), 2u);
  EXPECT_EQ(bar->GetMenuLabel(0), "&File");
  EXPECT_EQ(bar->GetMenuLabel(1), "&Help");

  struct Item {
    int id;
    // Includes the part after the tab, which wxWidgets turns into the accelerator, so
    // "Exit\tCtrl+Q" is compared in full and the parsed key is checked separately.
    const char* label;
    const char* help;
    int flags, key;  // key 0: no accelerator
  };
  const Item items[] = {{wxID_EXIT, "Exit\tCtrl+Q", "Exit application", wxACCEL_CTRL, 'Q'},
                        {wxID_HELP, "Help\tF1", "View help documentation", wxACCEL_NORMAL, WXK_F1},
                        {wxID_ABOUT, "About", "About TALVORIN", 0, 0}};
  for (const Item& expected : items) {
    wxMenuItem* item = bar->FindItem(expected.id);
    ASSERT_TRUE(item) << expected.label;
    EXPECT_EQ(item->GetItemLabel(), expected.label);
    EXPECT_EQ(item->GetHelp(), expected.help);
    // GetAccel() returns a new entry that the caller owns, or null if the item has no accelerator,
    // as with About.
    std::unique_ptr<wxAcceleratorEntry> accel(item->GetAccel());
    if (expected.key == 0) {
      EXPECT_FALSE(accel);
    } else {
      ASSERT_TRUE(accel) << expected.label;
      EXPECT_EQ(accel->GetFlags(), expected.flags);
      EXPECT_EQ(accel->GetKeyCode(), expected.key);
    }
  }
  EXPECT_EQ(bar->GetMenu(0)->GetMenuItemCount(), 1u);
  wxMenu* help = bar->GetMenu(1);
  ASSERT_EQ(help->GetMenuItemCount(), 3u);
  // The separator is counted as an item, so Help is at 0, the separator at 1 and About at 2, three
  // in all.
  EXPECT_TRUE(help->FindItemByPosition(1)->IsSeparator());
}

// One row of the look table. A value left at its "unset" form is not checked, so a row states just
// what the design fixes for that control.
struct Look {
  const char* label;
  wxSize size;  // -1: not fixed
  // An invalid colour, the default-constructed one, means the colour is not checked.
  wxColour background, foreground;
  // With 0 the font is not checked at all, and bold is then ignored too.
  int point_size;
  bool bold;
};

TEST_F(MainFrameTest, ControlsLookAsDesigned) {
  const wxColour blue(0, 120, 215), pale(200, 220, 255), none;
  const Look looks[] = {
      {"TALVORIN", {-1, -1}, none, *wxWHITE, 24, true},
      {"Universal File to PDF Converter", {-1, -1}, none, pale, 10, false},
      {"Version 1.0", {-1, -1}, none, pale, 9, false},
      {"📄 Add Files", {160, 50}, blue, *wxWHITE, 10, true},
      {"📁 Add Folder", {160, 50}, blue, *wxWHITE, 10, true},
      {"List of files", {-1, -1}, none, wxColour(50, 50, 50), 11, true},
      {"Remove selected", {120, 32}, wxColour(240, 240, 240), none, 0, false},
      {"Clear list", {100, 32}, wxColour(240, 240, 240), none, 0, false},
      {"Save list", {100, 32}, wxColour(240, 240, 240), none, 0, false},
      {"Load list", {100, 32}, wxColour(240, 240, 240), none, 0, false},
      {"  Output Options  ", {-1, -1}, none, wxColour(70, 70, 70), 0, false},
      {"Output file type:", {-1, -1}, none, wxColour(60, 60, 60), 9, false},
      {"Output folder:", {-1, -1}, none, wxColour(60, 60, 60), 9, false},
      {"⚙ Settings", {-1, 28}, wxColour(230, 230, 230), none, 0, false},
      {"📁", {45, -1}, blue, *wxWHITE, 0, false},
      {"▶ START CONVERSION", {-1, 55}, wxColour(0, 150, 0), *wxWHITE, 12, true},
  };
  for (const Look& look : looks) {
    SCOPED_TRACE(look.label);
    wxWindow* window = window_labelled(frame, look.label);
    ASSERT_TRUE(window);
    // Width and height are judged separately: the Settings button, with {-1, 28}, has only its
    // height checked.
    if (look.size.x > 0) {
      EXPECT_EQ(window->GetSize().x, look.size.x);
    }
    if (look.size.y > 0) {
      EXPECT_EQ(window->GetSize().y, look.size.y);
    }
    if (look.background.IsOk()) {
      EXPECT_EQ(window->GetBackgroundColour(), look.background);
    }
    if (look.foreground.IsOk()) {
      EXPECT_EQ(window->GetForegroundColour(), look.foreground);
    }
    if (look.point_size) {
      EXPECT_EQ(window->GetFont().GetPointSize(), look.point_size);
      // Comparing the two truth values makes a row with bold set to false a real check as well:
      // such a control must not be bold.
      EXPECT_EQ(window->GetFont().GetWeight() == wxFONTWEIGHT_BOLD, look.bold);
    }
  }
  EXPECT_EQ(frame->banner_panel->GetBackgroundColour(), blue);
  EXPECT_EQ(frame->output_panel->GetBackgroundColour(), wxColour(250, 250, 250));
  EXPECT_EQ(frame->banner_panel->GetParent()->GetBackgroundColour(), wxColour(240, 240, 240));
}

TEST_F(MainFrameTest, StacksBannerButtonsListAndOutputTopToBottom) {
  // GetRect() is relative to the parent. The sums below work because the banner, the buttons and
  // the two panels are placed in the same coordinates.
  const wxRect banner = frame->banner_panel->GetRect();
  const wxRect add = frame->add_files_btn->GetRect();
  const wxRect list = frame->file_panel->GetRect();
  const wxRect output = frame->output_panel->GetRect();
  const int width = frame->banner_panel->GetParent()->GetClientSize().x;
  EXPECT_EQ(banner.GetPosition(), wxPoint(0, 0));
  EXPECT_EQ(banner.width, width);
  EXPECT_GE(banner.height, 80);
  // Everything in the banner fits inside it.
  for (const char* text : {"TALVORIN", "Universal File to PDF Converter", "Version 1.0"})
    EXPECT_LE(window_labelled(frame, text)->GetRect().GetBottom(), banner.height) << text;
  // GetBottom() is the last row inside the rectangle, so + 1 gives the first row below it. With a
  // banner 80 high the bottom is 79 and the button starts at 79 + 1 + 10 + 5 = 95.
  EXPECT_EQ(add.y, banner.GetBottom() + 1 + 10 + 5);
  EXPECT_EQ(add.x, 15);
  // The same step sideways: a button at x 15 and 160 wide ends at 174, so the next one starts at
  // 174 + 1 + 10 = 185.
  EXPECT_EQ(frame->add_folder_btn->GetRect().x, add.GetRight() + 1 + 10);
  EXPECT_EQ(list.x, 10);
  // The list and the output panel keep a margin of 10 on both sides, hence the 20 taken from the
  // width.
  EXPECT_EQ(list.width, width - 20);
  EXPECT_GT(list.y, add.GetBottom());
  EXPECT_EQ(output.y, list.GetBottom() + 1 + 10);
  EXPECT_EQ(output.width, width - 20);
  EXPECT_GT(list.height, 150);
}

TEST_F(MainFrameTest, OutputPanelStartsWithPdfAndTheDocumentsFolder) {
  OutputPanel& out = *frame->output_panel;
  ASSERT_EQ(out.format_combo->GetCount(), 1u);
  EXPECT_EQ(out.format_combo->GetString(0), "PDF");
  EXPECT_EQ(out.format_combo->GetValue(), "PDF");
  EXPECT_TRUE(out.format_combo->HasFlag(wxCB_READONLY));
  EXPECT_EQ(out.output_folder->GetValue(), wxFileName::GetHomeDir() + "/Documents");
  EXPECT_EQ(out.start_btn->GetLabel(), wxString::FromUTF8("▶ START CONVERSION"));
  EXPECT_TRUE(out.start_btn->IsEnabled());
}

TEST_F(MainFrameTest, ACancelledFolderChooserKeepsTheField) {
  OutputPanel& out = *frame->output_panel;
  out.output_folder->SetValue("/typed/by hand");
  wxCommandEvent click(wxEVT_BUTTON, out.browse_btn->GetId());
  click.SetEventObject(out.browse_btn);
  // The handler runs inside this call, so the chooser has already been recorded and dismissed when
  // the next line looks. The typed path need not exist; it only has to survive.
  out.browse_btn->ProcessWindowEvent(click);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].message, "Select output folder");
  EXPECT_EQ(out.output_folder->GetValue(), "/typed/by hand");
}

TEST_F(MainFrameTest, StatusBarHasTwoFieldsAndAnEmptyCountKeepsTheSecond) {
  wxStatusBar* bar = frame->statusbar;
  ASSERT_EQ(bar->GetFieldsCount(), 2);
  EXPECT_EQ(bar->GetStatusWidth(1), 180);
  EXPECT_EQ(bar->GetBackgroundColour(), wxColour(245, 245, 245));
  EXPECT_EQ(bar->GetStatusText(0), "Ready to convert");
  EXPECT_EQ(bar->GetStatusText(1), "0 files in list");
  frame->update_status_bar("Converting 3 files...", "3 files in list");
  // Leaving out the second text must keep the count shown before it, so a progress message need
  // not know how many files are listed.
  frame->update_status_bar("Still busy");
  EXPECT_EQ(bar->GetStatusText(0), "Still busy");
  EXPECT_EQ(bar->GetStatusText(1), "3 files in list");
}

TEST_F(MainFrameTest, TakesTheShippedIconFromTheResourceFolder) {
  // The build's share/talvorin holds icon.ico; the tests' working folder does not.
  ASSERT_FALSE(std::filesystem::exists("icon.ico"));
  const wxIconBundle& icons = frame->GetIcons();
  ASSERT_FALSE(icons.IsEmpty());
  EXPECT_TRUE(icons.GetIconOfExactSize(wxSize(16, 16)).IsOk());
}

TEST(AppIconTest, WorkingFolderFirstThenResourceFolder) {
  test::TempDir work, resources, empty;
  work.write("icon.ico", "x");
  resources.write("icon.ico", "x");
  // With both files present the working folder wins. The lookup goes by the file's presence, so a
  // content of "x" is enough here.
  EXPECT_EQ(ui::find_icon_file(work.path(), resources.path()), work / "icon.ico");
  EXPECT_EQ(ui::find_icon_file(empty.path(), resources.path()), resources / "icon.ico");
  // An empty string is the answer for no icon anywhere.
  EXPECT_EQ(ui::find_icon_file(empty.path(), empty.path()), "");
}

// Records what would be logged, which in a window application opens a box.
class LogRecorder : public wxLog {
 public:
  int records = 0;

 protected:
  // Overridden at the record level, so each message that reaches this target is counted, whatever
  // its severity, and none is shown.
  void DoLogRecord(wxLogLevel, const wxString&, const wxLogRecordInfo&) override { ++records; }
};

TEST(AppIconTest, AnUnreadableIconIsSkippedSilently) {
  test::TempDir work;
  work.write("icon.ico", "not an icon at all");
  const auto previous_dir = std::filesystem::current_path();
  // The broken file is found only through the current folder, which set_window_icon looks in
  // first. The change holds for the whole process until it is undone below.
  std::filesystem::current_path(work.path());
  auto* log = new LogRecorder;
  wxLog* previous_log = wxLog::SetActiveTarget(log);
  DialogRecorder dialogs;

  auto* frame = new wxFrame(nullptr, wxID_ANY, "plain");
  ui::set_window_icon(*frame);
  // Pushes out messages still held back, so that a late one cannot slip past the count.
  wxLog::FlushActive();
  EXPECT_TRUE(frame->GetIcons().IsEmpty());
  EXPECT_EQ(log->records, 0);
  EXPECT_TRUE(dialogs.shown.empty());

  frame->Destroy();
  pump();
  // SetActiveTarget() hands back the target it replaces, here the recorder, which the caller must
  // delete. It comes after the pump, so messages from the frame's deletion do not reach the real
  // log.
  delete wxLog::SetActiveTarget(previous_log);
  std::filesystem::current_path(previous_dir);
}

}  // namespace
}  // namespace talvorin::app
