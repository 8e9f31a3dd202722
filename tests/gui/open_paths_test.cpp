// Files arriving from outside the window: dropped from a file manager, or opened with
// the app. And the way back: the output folder opened in the file manager.
#include "app/open_paths.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <wx/button.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "app/main_frame.h"
#include "app/output_panel.h"
#include "gui/gui_test_support.h"
#include "gui/main_frame_fixture.h"
#include "support/test_support.h"

namespace talvorin::app {
namespace {

namespace fs = std::filesystem;
using test::pump;

class OpenPathsTest : public test::WithMainFrame {
 protected:
  std::vector<std::string> listed() const {
    std::vector<std::string> out;
    for (const auto& record : frame->file_panel->file_list()) out.push_back(record.path);
    return out;
  }

  test::DialogRecorder dialogs;
  test::TempDir files;
};

TEST_F(OpenPathsTest, FilesDroppedOnTheListAreAddedLikeChosenOnes) {
  const std::string a = files.write("Report 1.txt", "a"), b = files.write("scan.PDF", "%PDF-1.4"),
                    odd = files.write("notes.xyz", "?");
  auto* target = dynamic_cast<wxFileDropTarget*>(frame->file_panel->list_ctrl->GetDropTarget());
  ASSERT_TRUE(target);
  wxArrayString dropped;
  for (const std::string& path : {a, b, odd, a}) dropped.Add(wxString::FromUTF8(path));
  EXPECT_TRUE(target->OnDropFiles(10, 10, dropped));
  pump();
  EXPECT_EQ(listed(), (std::vector<std::string>{a, b}));
  // The list's own checks ran: the unknown kind was reported, the doubled path added once.
  EXPECT_EQ(dialogs.titles(), std::vector<std::string>{"Unsupported File Format"});
  EXPECT_EQ(frame->statusbar->GetStatusText(1), "2 files in list");
}

TEST_F(OpenPathsTest, DroppedFoldersAddNothingYet) {
  files.write("inside/a.txt", "a");
  open_paths(*frame, {files / "inside"});
  EXPECT_TRUE(listed().empty());
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(OpenPathsTest, TheOpenFolderButtonWorksOnceTheFolderExists) {
  OutputPanel& out = *frame->output_panel;
  ASSERT_TRUE(out.open_folder_btn);
  EXPECT_EQ(out.open_folder_btn->GetLabel(), wxString::FromUTF8("📂"));
  // A name a shell would act on: it must reach the file manager as one plain argument.
  const std::string folder = files / "out $(touch pwned); 'x'";
  out.output_folder->SetValue(wxString::FromUTF8(folder));
  out.open_folder_btn->UpdateWindowUI();
  EXPECT_FALSE(out.open_folder_btn->IsEnabled());
  fs::create_directory(folder);
  out.open_folder_btn->UpdateWindowUI();
  EXPECT_TRUE(out.open_folder_btn->IsEnabled());

  // xdg-open stands in for the file manager and writes down what it was given.
  test::TempDir bin;
  const std::string record = bin / "opened";
  const std::string script = bin.write("xdg-open", "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" + record + ".part'\nmv '" +
                                                       record + ".part' '" + record + "'\n");
  fs::permissions(script, fs::perms::owner_all);
  wxString path;
  wxGetEnv("PATH", &path);
  wxSetEnv("PATH", wxString::FromUTF8(bin.path()) + ":" + path);
  test::click(out.open_folder_btn);
  wxSetEnv("PATH", path);
  ASSERT_TRUE(test::pump_until([&] { return fs::exists(record); }, std::chrono::seconds(10)));
  EXPECT_EQ(test::read_file(record), "1|" + folder + "|");
  EXPECT_FALSE(fs::exists("pwned"));
  EXPECT_FALSE(fs::exists(files / "pwned"));
  EXPECT_TRUE(dialogs.shown.empty());
}

}  // namespace
}  // namespace talvorin::app
