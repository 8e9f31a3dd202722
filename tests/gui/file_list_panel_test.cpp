/*
 * Drives a file list panel inside a live main frame and compares what the controls show with what
 * the panel's records hold. The fixture builds a new frame for every test and keeps shortcuts to
 * its panel and list control. Tests add paths, send synthetic button and check events, then read
 * cells, icons, the status bar and the selected records. Modal dialogs go to the DialogRecorder,
 * which notes them and answers at once, so a button handler runs to its end without a user. The
 * list's own check events arrive through the event queue, which is why pump() comes before such
 * results are read.
 */
#include "filelist/file_list_panel.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <wx/button.h>
#include <wx/imaglist.h>
#include <wx/renderer.h>
#include <wx/statusbr.h>

#include "app/main_frame.h"
#include "converter/file_names.h"
#include "filelist/file_kinds.h"
#include "gui/gui_test_support.h"
#include "support/pdf_fixtures.h"
#include "support/test_support.h"

namespace talvorin::filelist {
namespace {

using test::cell;
using test::DialogRecorder;
using test::pump;

// ProcessWindowEvent calls the handler directly, so its effects, dialogs included, are complete
// when this returns and no pump() is needed.
void click(wxButton* button) {
  wxCommandEvent event(wxEVT_BUTTON, button->GetId());
  event.SetEventObject(button);
  button->ProcessWindowEvent(event);
}

// The recorder is a member, so its hook is registered before SetUp builds the frame and is still
// there while TearDown destroys it.
class FileListPanelTest : public testing::Test {
 protected:
  void SetUp() override {
    frame = new app::MainFrame();
    frame->Show();
    panel = frame->file_panel;
    list = panel->list_ctrl;
    pump();
  }
  void TearDown() override {
    // Destroy() on a top-level window only queues the deletion. The pump() after it carries the
    // deletion out, so that the next test does not start with this frame still alive.
    frame->Destroy();
    pump();
  }

  // Index into the panel's image list for a row. The icon belongs to column 1, the name, and the
  // mask limits the query to the image.
  int icon_in_row(long row) {
    wxListItem item;
    item.SetId(row);
    item.SetColumn(1);
    item.SetMask(wxLIST_MASK_IMAGE);
    list->GetItem(item);
    return item.GetImage();
  }

  // Tells the panel that a box changed without touching the box itself. This separates the panel's
  // record from the control's state, and lets a test name a row that does not exist.
  void send_check_event(wxEventType type, long row) {
    wxListEvent event(type, list->GetId());
    event.SetEventObject(list);
    event.SetIndex(row);
    list->ProcessWindowEvent(event);
  }

  DialogRecorder dialogs;
  test::TempDir dir;
  app::MainFrame* frame = nullptr;
  FileListPanel* panel = nullptr;
  wxListCtrl* list = nullptr;
};

TEST_F(FileListPanelTest, ListHasCheckBoxesAndItsFiveColumns) {
  EXPECT_TRUE(panel->use_native_checkboxes);
  EXPECT_TRUE(list->HasCheckBoxes());
  EXPECT_TRUE(list->InReportView());
  EXPECT_TRUE(list->HasFlag(wxLC_SINGLE_SEL));
  EXPECT_EQ(list->GetBackgroundColour(), *wxWHITE);
  const std::pair<const char*, int> columns[] = {
      {"#", 45}, {"Name", 320}, {"Type", 180}, {"Size", 90}, {"Status", 120}};
  ASSERT_EQ(list->GetColumnCount(), 5);
  for (int i = 0; i < 5; ++i) {
    wxListItem column;
    column.SetMask(wxLIST_MASK_TEXT | wxLIST_MASK_WIDTH);
    list->GetColumn(i, column);
    EXPECT_EQ(column.GetText(), columns[i].first);
    // The number column also holds the check box, whose size depends on the theme, so it gets
    // lower bounds where the other columns have exact widths.
    if (i == 0) {
      // At least as wide as asked, and wide enough for the check box and "200".
      EXPECT_GE(column.GetWidth(), 45);
      EXPECT_GE(column.GetWidth(),
                wxRendererNative::Get().GetCheckBoxSize(list).x + list->GetTextExtent("200").x + 10);
    } else {
      EXPECT_EQ(column.GetWidth(), columns[i].second);
    }
  }
}

TEST_F(FileListPanelTest, AddedFilesShowIconTypeSizeAndPending) {
  struct Row {
    std::string name;
    std::size_t bytes;
    const char* type;
    const char* size;
  };
  // Sizes have one decimal even in bytes, and the unit changes at 1024: 1536 / 1024 gives "1.5
  // KB". 1048575 is one byte short of 1024 * 1024, so it stays in KB and rounds up to "1024.0 KB".
  // REPORT.PDF checks that the case of an extension does not matter, and the two Unknown rows that
  // a file can be listed without a type name.
  const Row rows[] = {{"a.pdf", 0, "Portable Document Format", "0.0 B"},
                      {"REPORT.PDF", 1536, "Portable Document Format", "1.5 KB"},
                      {"letter.docx", 1024, "Microsoft Office Word DOCX", "1.0 KB"},
                      {"table.csv", 10, "Comma-Separated Values", "10.0 B"},
                      {"photo.jpg", 1048575, "Jpeg Image", "1024.0 KB"},
                      {"notes.md", 3, "Unknown", "3.0 B"},
                      {"page.html", 3, "Unknown", "3.0 B"},
                      {"data.json", 3, "JSON Data File", "3.0 B"}};
  std::vector<std::string> paths;
  // Real files of the given length, because the Size column is compared with what is on disk.
  for (const Row& row : rows) paths.push_back(dir.write(row.name, std::string(row.bytes, 'x')));
  panel->add_files_to_list(paths);

  ASSERT_EQ(list->GetItemCount(), static_cast<int>(std::size(rows)));
  for (long i = 0; i < list->GetItemCount(); ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(cell(list, i, 0), std::to_string(i + 1));
    EXPECT_EQ(cell(list, i, 1), rows[i].name);
    EXPECT_EQ(cell(list, i, 2), rows[i].type);
    EXPECT_EQ(cell(list, i, 3), rows[i].size);
    EXPECT_EQ(cell(list, i, 4), "Pending");
    EXPECT_TRUE(list->IsItemChecked(i));

    // The row's icon is the one drawn for its kind.
    const IconKind kind = find_file_kind(file_extension(rows[i].name))->icon;
    // Stays null unless icon_looks() has an entry for the kind, so the names in rows must have
    // extensions whose kind has a look.
    const IconLook* look = nullptr;
    for (const IconLook& l : icon_looks())
      if (l.kind == kind) look = &l;
    const wxBitmap icon = panel->image_list->GetBitmap(icon_in_row(i));
    // The corner pixel stands for the background colour; the letter's place is checked in the next
    // test.
    EXPECT_EQ(test::pixel(icon, 0, 0), wxColour(look->background.r, look->background.g, look->background.b));
  }
  EXPECT_EQ(frame->statusbar->GetStatusText(0), "Ready to convert");
  EXPECT_EQ(frame->statusbar->GetStatusText(1), "8 files in list");
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(FileListPanelTest, IconsAreColouredSquaresWithAWhiteLetter) {
  // One image per look, not per extension: extensions with the same icon kind share an image.
  ASSERT_EQ(panel->image_list->GetImageCount(), static_cast<int>(icon_looks().size()));
  for (const IconLook& look : icon_looks()) {
    SCOPED_TRACE(std::string(look.letter));
    // icon_indices is keyed by extension, so a look is reached through the first extension that
    // uses its icon. The fallback look has the key "default" instead.
    const std::string key = look.kind == IconKind::Default ? "default" : [&] {
      for (const FileKind& kind : file_kinds())
        if (kind.icon == look.kind) return std::string(kind.extension);
      return std::string();
    }();
    const wxImage image = panel->image_list->GetBitmap(panel->icon_indices.at(key)).ConvertToImage();
    ASSERT_EQ(image.GetSize(), wxSize(16, 16));
    const wxColour background(look.background.r, look.background.g, look.background.b);
    int plain = 0, light = 0;
    // Starts one past the last pixel, so the first pixel that is not background lowers both
    // coordinates.
    wxPoint ink(16, 16);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const wxColour c(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
        if (c == background) {
          ++plain;
          continue;
        }
        // Minimum of x and y taken separately, which gives the top left corner of the letter's
        // bounding box: ink at (5, 3) and (4, 8) ends as (4, 3), though that pixel itself may be
        // plain.
        ink = wxPoint(std::min(ink.x, x), std::min(ink.y, y));
        // Adds 1 for a nearly white pixel. Smoothed edges of the letter are blends with the
        // background and mostly fall below the limit, so they count as ink but not as light.
        light += c.Red() > 200 && c.Green() > 200 && c.Blue() > 200;
      }
    // More than half of the 16 * 16 = 256 pixels.
    EXPECT_GT(plain, 128);  // mostly background
    EXPECT_GT(light, 4);    // and a white letter
    EXPECT_EQ(ink, wxPoint(look.x, look.y));
  }
  // One key per known extension plus "default".
  EXPECT_EQ(panel->icon_indices.size(), file_kinds().size() + 1);
}

TEST_F(FileListPanelTest, CheckBoxesDecideWhatIsSelected) {
  // No files are made for these paths: adding to the list does not depend on the file being there.
  panel->add_files_to_list({"/in/a.pdf", "/in/b.pdf", "/in/c.pdf"});
  send_check_event(wxEVT_LIST_ITEM_UNCHECKED, 1);
  // With three rows the valid indices are 0 to 2. The event must be ignored, which the count of 2
  // below confirms.
  send_check_event(wxEVT_LIST_ITEM_UNCHECKED, 7);  // no such row
  ASSERT_EQ(panel->get_selected_files().size(), 2u);
  // With row 1 left out, the selection is a.pdf and c.pdf, so c.pdf moves up to index 1.
  EXPECT_EQ(panel->get_selected_files()[1].path, "/in/c.pdf");
  send_check_event(wxEVT_LIST_ITEM_CHECKED, 1);
  EXPECT_EQ(panel->get_selected_files().size(), 3u);

  // A click on a box reaches the record the same way.
  list->CheckItem(0, false);
  // CheckItem changes the control, and the control's own event then has to reach the panel before
  // the record is read.
  pump();
  EXPECT_FALSE(panel->file_list()[0].selected);
}

TEST_F(FileListPanelTest, StatusUpdatesRebuildTheRows) {
  panel->add_files_to_list({"/in/a.pdf", "/in/b.pdf"});
  // Changes the record but not the box on screen, so the unchecked box expected below has to come
  // from rows rebuilt out of the records.
  send_check_event(wxEVT_LIST_ITEM_UNCHECKED, 0);
  panel->update_file_status("/in/b.pdf", "✓ Completed");
  // A path that is not in the list changes no row.
  panel->update_file_status("/in/gone.pdf", "✗ Error");
  EXPECT_EQ(cell(list, 0, 4), "Pending");
  EXPECT_EQ(cell(list, 1, 4), "✓ Completed");
  EXPECT_FALSE(list->IsItemChecked(0));
  EXPECT_TRUE(list->IsItemChecked(1));
}

TEST_F(FileListPanelTest, AddFilesOffersEveryFilterAndACancelAddsNothing) {
  click(frame->add_files_btn);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].message, "Select files to convert");
  EXPECT_TRUE(dialogs.shown[0].multiple);
  // Pairs of description and patterns separated by bars, as wxFileDialog expects. The first pair
  // is the one preselected, so it must be the one with all supported kinds.
  EXPECT_EQ(dialogs.shown[0].wildcard,
            "All supported files|*.pdf;*.doc;*.docx;*.txt;*.rtf;*.html;*.htm;*.mht;*.md;*.markdown;*.jpg;*.jpeg;"
            "*.png;*.bmp;*.tiff;*.tif;*.gif;*.heic;*.svg;*.csv;*.xlsx;*.xls;*.json;*.xml"
            "|PDF files (*.pdf)|*.pdf"
            "|Word documents (*.doc;*.docx)|*.doc;*.docx"
            "|Text files (*.txt;*.rtf)|*.txt;*.rtf"
            "|Markdown files (*.md;*.markdown)|*.md;*.markdown"
            "|HTML files (*.html;*.htm;*.mht)|*.html;*.htm;*.mht"
            "|Image files (*.jpg;*.jpeg;*.png;*.bmp;*.tiff;*.tif;*.gif;*.heic;*.svg)"
            "|*.jpg;*.jpeg;*.png;*.bmp;*.tiff;*.tif;*.gif;*.heic;*.svg"
            "|Excel files (*.csv;*.xlsx;*.xls)|*.csv;*.xlsx;*.xls"
            "|Data files (*.json;*.xml)|*.json;*.xml"
            "|All files (*.*)|*.*");
  EXPECT_EQ(list->GetItemCount(), 0);
}

TEST_F(FileListPanelTest, ListButtonsAskAndThenChangeTheRows) {
  panel->add_files_to_list({"/in/a.pdf", "/in/b.pdf", "/in/c.pdf"});
  // Remove acts on the checked rows, so unchecking a.pdf makes it the one that survives. The
  // recorder answers Yes by default, which confirms the removal.
  send_check_event(wxEVT_LIST_ITEM_UNCHECKED, 0);
  click(panel->remove_btn);
  ASSERT_EQ(dialogs.titles(), std::vector<std::string>{"Remove Selected Files"});
  EXPECT_TRUE(dialogs.shown[0].style & wxYES_NO);
  EXPECT_TRUE(dialogs.shown[0].style & wxICON_QUESTION);
  ASSERT_EQ(list->GetItemCount(), 1);
  EXPECT_EQ(cell(list, 0, 1), "a.pdf");
  EXPECT_EQ(frame->statusbar->GetStatusText(1), "1 files in list");

  // A refused question still counts as shown, so "Clear List" appears twice in the titles at the
  // end.
  dialogs.yes_no_answer = wxID_NO;
  click(panel->clear_btn);
  EXPECT_EQ(list->GetItemCount(), 1);
  dialogs.yes_no_answer = wxID_YES;
  click(panel->clear_btn);
  EXPECT_EQ(list->GetItemCount(), 0);
  EXPECT_EQ(frame->statusbar->GetStatusText(1), "0 files in list");
  EXPECT_EQ(dialogs.titles(), (std::vector<std::string>{"Remove Selected Files", "Clear List", "Clear List"}));
}

TEST_F(FileListPanelTest, LimitMessagesAreShownAsWarnings) {
  std::vector<std::string> paths;
  // Five more than the list takes: f0 to f199 are kept, f200 to f204 are dropped, and a single
  // message covers all five.
  for (int i = 0; i < 205; ++i) paths.push_back("/in/f" + std::to_string(i) + ".pdf");
  panel->add_files_to_list(paths);
  EXPECT_EQ(list->GetItemCount(), 200);
  ASSERT_EQ(dialogs.titles(), std::vector<std::string>{"Maximum File Limit"});
  EXPECT_TRUE(dialogs.shown[0].style & wxICON_WARNING);
  EXPECT_EQ(cell(list, 199, 0), "200");
}

TEST_F(FileListPanelTest, SaveListAndLoadListGoThroughTheirDialogs) {
  click(panel->save_btn);
  EXPECT_EQ(dialogs.titles(), std::vector<std::string>{"Information"}) << "an empty list opens no dialog";

  // Hides the fixture's dir for the rest of this test.
  test::TempDir dir;
  // Umlauts and spaces in both the folder and the file name have to survive the round trip through
  // the saved file.
  const std::vector<std::string> paths = {dir.write("b.pdf", "x"), dir.write("ä ö/a b.txt", "x")};
  panel->add_files_to_list(paths);
  dialogs.shown.clear();
  // The recorder cancels the chooser, so this click checks how it is set up and writes nothing.
  click(panel->save_btn);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].message, "Save file list");
  EXPECT_EQ(dialogs.shown[0].wildcard, "FLIST files (*.flist)|*.flist");
  // GTK's file dialogs tell no path when they were not shown: the files as if chosen.
  panel->save_list(dir / "saved.flist");
  ASSERT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(dialogs.shown[1].title, "Success");
  EXPECT_EQ(dialogs.shown[1].message, "File list saved successfully!");
  // The format is one UTF-8 path per line, in list order, with a newline after the last one too.
  EXPECT_EQ(test::read_file(dir / "saved.flist"), paths[0] + "\n" + paths[1] + "\n");

  dialogs.yes_no_answer = wxID_YES;
  click(panel->clear_btn);
  dialogs.shown.clear();
  click(panel->load_btn);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].message, "Load file list");
  EXPECT_EQ(dialogs.shown[0].wildcard, "FLIST files (*.flist)|*.flist");
  EXPECT_FALSE(dialogs.shown[0].multiple);
  panel->load_list(dir / "saved.flist");
  // The cancelled chooser is entry 0 and the message from load_list is entry 1.
  ASSERT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(dialogs.shown[1].message, "Loaded 2 file(s) from list.");
  EXPECT_TRUE(dialogs.shown[1].style & wxICON_INFORMATION);
  ASSERT_EQ(list->GetItemCount(), 2);
  EXPECT_TRUE(list->IsItemChecked(0) && list->IsItemChecked(1));
  EXPECT_EQ(cell(list, 1, 1), "a b.txt");
  EXPECT_EQ(frame->statusbar->GetStatusText(1), "2 files in list");
}

TEST_F(FileListPanelTest, ChoosersThatAreCancelledChangeNothing) {
  // Save needs a file in the list to get as far as its chooser; on an empty list it shows a
  // message instead.
  panel->add_files_to_list({"/in/a.pdf"});
  click(panel->save_btn);
  click(panel->load_btn);
  click(frame->add_folder_btn);
  ASSERT_EQ(dialogs.shown.size(), 3u);
  EXPECT_EQ(dialogs.shown[2].message, "Select folder to add files from");
  EXPECT_EQ(list->GetItemCount(), 1);
}

}  // namespace
}  // namespace talvorin::filelist
