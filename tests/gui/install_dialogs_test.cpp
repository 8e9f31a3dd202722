// The install question, the progress dialog and the system-library dialog, with a
// fake installer in the package installer's place.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/main_frame.h"
#include "app/output_panel.h"
#include "app/wx_run_view.h"
#include "converter/messages.h"
#include "converter/pdf_converter.h"
#include "gui/gui_test_support.h"
#include "library_installer/dialogs/install_progress_dialog.h"
#include "library_installer/dialogs/system_library_dialog.h"
#include "support/fake_installer.h"
#include "support/installable_backends.h"
#include "support/test_support.h"

namespace talvorin::library_installer {
namespace {

using app::MainFrame;
using test::cell;
using test::click;
using test::DialogRecorder;
using test::pump;
using test::pump_until;
using test::window_labelled;

// Also notes whether the progress dialog's Close button was enabled when a box came up.
class Recorder : public DialogRecorder {
 public:
  // Null means nothing is noted and Enter only records the box. A test that sets it has to put it
  // back to null before the dialog is destroyed, because Enter reads close_btn through this
  // pointer.
  InstallProgressDialog* progress = nullptr;
  std::vector<bool> close_enabled_at_box;

 protected:
  // The button is read before the base class takes over, so the note holds its state at the moment
  // the box came up, not after it was answered.
  int Enter(wxDialog* dialog) override {
    if (progress) close_enabled_at_box.push_back(progress->close_btn->IsEnabled());
    return DialogRecorder::Enter(dialog);
  }
};

class InstallDialogsTest : public testing::Test {
 protected:
  void SetUp() override {
    frame = new MainFrame();
    // Its start-up check, still to come, finds every installable back-end present.
    test::add_installable_backends(every_backend);
    // The converter is swapped before Show() and pump(), while the start-up check is still
    // pending. After the pump the check would already have used the converter the window was built
    // with.
    frame->converter = std::make_shared<PDFConverter>(std::make_shared<BackendRegistry>(every_backend.path()));
    frame->Show();
    pump();
  }
  // Destroy() on a top-level window only schedules the deletion, and the pump carries it out. This
  // happens while the installer, the back-end folder and the recorder still exist, because the
  // fixture's members go after TearDown.
  void TearDown() override {
    frame->Destroy();
    pump();
  }

  // A progress dialog shown without a modal loop of its own, so the test can watch it.
  InstallProgressDialog* open_progress(const std::vector<std::string>& packages) {
    // The lambda holds the view and not the dialog, so a call can still be posted once the dialog
    // has gone. The MainFrame the view passes in is ignored, as the dialog's calls carry what they
    // need themselves.
    auto post = [view = frame->run_view()](std::function<void()> call) {
      view->post([call = std::move(call)](MainFrame&) { call(); });
    };
    auto* dialog = new InstallProgressDialog(frame, packages, "report.docx", post);
    dialog->Show();
    return dialog;
  }

  test::FakeInstaller installer;
  // Starts with no back-ends; SetUp adds the installable ones once the window exists.
  test::BackendDir every_backend{std::vector<std::string>{}};
  Recorder dialogs;
  MainFrame* frame = nullptr;
};

// Labels are compared as UTF-8 because many of them hold signs outside ASCII, such as the tick and
// the bullet.
std::string label(wxWindow* window) { return window->GetLabel().utf8_string(); }

TEST_F(InstallDialogsTest, TheQuestionNamesFileFailureAndPackagesAndNoInstallsNothing) {
  // The answer has to be in place before the question is asked, because the box is answered as
  // soon as it comes up.
  dialogs.yes_no_answer = wxID_NO;
  frame->show_install_dialog("report.docx", {"libzip4", "libcsv3"}, "DOCX needs libzip4.\nInstall: apt-get install libzip4");
  pump();
  ASSERT_EQ(dialogs.titles(), std::vector<std::string>{"Missing Libraries"});
  EXPECT_EQ(dialogs.shown[0].message,
            "Error converting report.docx:\n\nDOCX needs libzip4.\nInstall: apt-get install libzip4\n\n"
            "Missing libraries: libzip4, libcsv3\n\nWould you like to install them now?");
  const long style = dialogs.shown[0].style;
  // wxYES_NO is made of two bits, wxYES and wxNO, so it is compared as a whole: a bare mask test
  // would pass with one button missing. Without wxNO_DEFAULT, Yes stays the default button.
  EXPECT_TRUE((style & wxYES_NO) == wxYES_NO && (style & wxICON_QUESTION) && !(style & wxNO_DEFAULT));
  // Something that must not happen cannot be polled for. The pause gives an installation started
  // by mistake time to reach the log before the log is checked.
  wxMilliSleep(300);
  pump();
  EXPECT_TRUE(installer.log().empty());
  EXPECT_EQ(dialogs.shown.size(), 1u);
}

TEST_F(InstallDialogsTest, YesInstallsThroughTheProgressDialogAndTellsTheOutcome) {
  frame->show_install_dialog("report.docx", {"libzip4"}, "missing");
  // Three boxes make the whole course: the question, the progress dialog and the final box. The
  // log is read only after the third, when the installation has ended.
  ASSERT_TRUE(pump_until([&] { return dialogs.titles().size() == 3; }));
  EXPECT_EQ(dialogs.titles(),
            (std::vector<std::string>{"Missing Libraries", "Installing Libraries", "Installation Complete"}));
  EXPECT_EQ(dialogs.shown[2].message,
            "Successfully installed 1 library/libraries!\n\nPlease restart the application or try converting again.");
  EXPECT_TRUE(dialogs.shown[2].style & wxICON_INFORMATION);
  EXPECT_EQ(installer.log(), (std::vector<std::string>{"start 1 libzip4", "end libzip4"}));
}

TEST_F(InstallDialogsTest, TheProgressDialogAsItOpens) {
  // The gate holds the first package until release(), so the installation cannot finish while the
  // opening state is being read.
  installer.answer("libzip4", "gate");
  InstallProgressDialog* dialog = open_progress({"libzip4", "libcsv3", "libxml2"});
  EXPECT_EQ(dialog->GetTitle(), "Installing Libraries");
  EXPECT_EQ(dialog->GetSize(), wxSize(500, 300));
  EXPECT_EQ(dialog->GetParent(), frame);
  EXPECT_EQ(dialog->file_name, "report.docx");
  wxWindow* heading = window_labelled(dialog, "Installing Required Libraries");
  ASSERT_TRUE(heading);
  EXPECT_EQ(heading->GetFont().GetPointSize(), 12);
  EXPECT_EQ(heading->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
  wxWindow* names = window_labelled(dialog, "• libzip4\n• libcsv3\n• libxml2");
  ASSERT_TRUE(names);
  EXPECT_EQ(names->GetFont().GetPointSize(), 10);
  EXPECT_EQ(names->GetFont().GetWeight(), wxFONTWEIGHT_NORMAL);
  // No events are pumped between opening the dialog and these checks, so reports the installation
  // has already posted are still waiting and the opening texts and the gauge's zero still stand.
  EXPECT_EQ(label(dialog->progress_text), "Preparing installation...");
  EXPECT_EQ(dialog->progress_text->GetForegroundColour(), wxColour(0, 120, 215));
  EXPECT_EQ(dialog->gauge->GetRange(), 100);
  EXPECT_EQ(dialog->gauge->GetValue(), 0);
  EXPECT_EQ(label(dialog->status_text), "");
  EXPECT_EQ(dialog->status_text->GetForegroundColour(), wxColour(100, 100, 100));
  EXPECT_EQ(dialog->close_btn->GetId(), wxID_CLOSE);
  EXPECT_EQ(label(dialog->close_btn), "Close");
  EXPECT_FALSE(dialog->close_btn->IsEnabled());
  // The installation is under way before the dialog has had a chance to show.
  EXPECT_TRUE(installer.wait_for_starts(1));
  installer.release();
  // The final box is awaited before the dialog goes, so that no installation is left running into
  // the next test.
  ASSERT_TRUE(pump_until([&] { return dialogs.shown.size() == 1; }));
  dialog->Destroy();
}

TEST_F(InstallDialogsTest, ThreePackagesWhereTheSecondFailsMidWayAndFinished) {
  // The second package waits at the gate and fails once released. The test can therefore look at
  // the dialog in mid-installation and again after the failure.
  installer.answer("libcsv3", "gate fail");
  InstallProgressDialog* dialog = open_progress({"libzip4", "libcsv3", "libxml2"});
  dialogs.progress = dialog;
  ASSERT_TRUE(pump_until([&] { return label(dialog->progress_text) == "Installing libcsv3... (2/3)"; }));
  // The gauge counts the package under way, not just the finished ones: the second of three gives
  // 2 * 100 / 3 = 66 in whole numbers. The status line below still speaks of the first package,
  // the last one to finish.
  EXPECT_EQ(dialog->gauge->GetValue(), 66);
  EXPECT_EQ(label(dialog->status_text), "✓ libzip4 installed successfully");
  EXPECT_FALSE(dialog->close_btn->IsEnabled());

  installer.release();
  ASSERT_TRUE(pump_until([&] { return dialogs.shown.size() == 1; }));
  EXPECT_EQ(label(dialog->progress_text), "Installation completed with errors");
  EXPECT_EQ(label(dialog->status_text), "Installed 2 out of 3 libraries. Some installations failed.");
  EXPECT_EQ(dialog->gauge->GetValue(), 100);
  // A single true says two things: one box came up while the dialog was watched, and Close had
  // been enabled before it. Otherwise the user would answer the box and find the dialog still
  // locked.
  EXPECT_EQ(dialogs.close_enabled_at_box, std::vector<bool>{true});
  EXPECT_EQ(dialogs.shown[0].title, "Installation Incomplete");
  EXPECT_TRUE(dialogs.shown[0].style & wxICON_WARNING);
  // The command for installing by hand names all three requested packages, including the two that
  // succeeded, not just the failed one.
  EXPECT_EQ(dialogs.shown[0].message,
            "Installed 2 out of 3 libraries.\n\nSome installations failed. Please check the error messages above.\n"
            "You may need to install them manually using:\napt-get install libzip4 libcsv3 libxml2");
  // The failed libcsv3 is in this list too, so it tells what was attempted and not what succeeded.
  // libxml2 after it shows that one failure does not stop the rest.
  EXPECT_EQ(installer.installed(), (std::vector<std::string>{"libzip4", "libcsv3", "libxml2"}));

  // Close only has to hide the dialog here; the test still owns it and destroys it below, after
  // clearing the recorder's pointer to it.
  click(dialog->close_btn);
  pump();
  EXPECT_FALSE(dialog->IsShown());
  dialogs.progress = nullptr;
  dialog->Destroy();
}

TEST_F(InstallDialogsTest, ClosingTheDialogEarlyLetsTheInstallationFinishAndItsBoxStillShows) {
  installer.answer("libzip4", "gate");
  InstallProgressDialog* dialog = open_progress({"libzip4", "libcsv3"});
  // Waiting for the first start makes sure the dialog is closed in the middle of an installation
  // and not before it.
  ASSERT_TRUE(installer.wait_for_starts(1));
  dialog->Close();  // the title bar's close button, while Close is still disabled
  dialog->Destroy();
  // The pump deletes the dialog for real before the gate opens, so every later report arrives with
  // no dialog to show it. The final box must therefore not depend on the dialog.
  pump();
  installer.release();
  ASSERT_TRUE(pump_until([&] { return dialogs.shown.size() == 1; }));
  EXPECT_EQ(dialogs.titles(), std::vector<std::string>{"Installation Complete"});
  EXPECT_EQ(installer.installed(), (std::vector<std::string>{"libzip4", "libcsv3"}));
}

TEST_F(InstallDialogsTest, TheSystemLibraryDialogExplainsAndOpensTheInstallerPageAsOftenAsAsked) {
  SystemLibraryDialog dialog(frame, "drawing.svg", "libcairo.so.2: cannot open shared object file");
  std::vector<std::string> opened;
  // Replaces the action that opens the page, so the test collects the addresses and no browser
  // starts.
  dialog.open_address = [&](const std::string& address) { opened.push_back(address); };
  dialog.Show();
  pump();
  EXPECT_EQ(dialog.GetTitle(), "System Library Required");
  EXPECT_EQ(dialog.GetSize(), wxSize(600, 380));
  EXPECT_EQ(dialog.GetBackgroundColour(), wxColour(255, 255, 255));
  const auto headings = test::windows_labelled(&dialog, "System Library Required");  // the title too
  ASSERT_EQ(headings.size(), 2u);
  // A dialog's title counts as its label, so the search finds the dialog itself first and the
  // heading inside it second.
  wxWindow* heading = headings[1];
  EXPECT_EQ(heading->GetFont().GetPointSize(), 12);
  EXPECT_EQ(heading->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
  EXPECT_EQ(dialog.error_text->GetLabelText().utf8_string(),
            "Error converting drawing.svg:\n\nlibcairo.so.2: cannot open shared object file");
  EXPECT_EQ(dialog.error_text->GetForegroundColour(), wxColour(200, 0, 0));
  EXPECT_TRUE(window_labelled(&dialog, "To fix this, please install GTK+ runtime libraries:"));
  const std::string page = messages::gtk_runtime_installer_page();
  EXPECT_EQ(page, std::string(messages::kGtkRuntimeProjectPage) + "/releases");
  EXPECT_EQ(label(dialog.address_text), page);
  EXPECT_EQ(dialog.address_text->GetForegroundColour(), wxColour(0, 100, 200));
  EXPECT_EQ(dialog.address_text->GetFont().GetPointSize(), 9);
  EXPECT_TRUE(dialog.address_text->GetCursor().IsOk());
  EXPECT_EQ(label(dialog.open_btn), "🌐 Open Installer Page");
  EXPECT_EQ(dialog.open_btn->GetSize().GetWidth(), 180);
  EXPECT_EQ(dialog.open_btn->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
  EXPECT_EQ(dialog.ok_btn->GetId(), wxID_OK);
  EXPECT_EQ(dialog.ok_btn->GetSize().GetWidth(), 100);

  click(dialog.open_btn);
  click(dialog.open_btn);
  // The address is a piece of text and not a button, so click() does not fit it. A mouse-down
  // event is handed straight to its handlers instead.
  wxMouseEvent left_click(wxEVT_LEFT_DOWN);
  left_click.SetEventObject(dialog.address_text);
  dialog.address_text->ProcessWindowEvent(left_click);
  pump();
  // Two button clicks and one click on the address give three openings of the same page, and the
  // dialog stays open after them.
  EXPECT_EQ(opened, (std::vector<std::string>{page, page, page}));
  EXPECT_TRUE(dialog.IsShown());
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(InstallDialogsTest, TheWindowShowsTheSystemLibraryDialogModally) {
  frame->run_view()->show_system_library_error("drawing.svg", "cairo is missing");
  pump();
  // The recorder lists the dialog because it was shown modally; the plain Show() in the test above
  // left the record empty.
  EXPECT_EQ(dialogs.titles(), std::vector<std::string>{"System Library Required"});
  EXPECT_TRUE(installer.log().empty());
}

// A run whose photo fails for want of the HEIC back-end asks to install it; once
// installed, the next run converts the photo without a restart.
TEST_F(InstallDialogsTest, AFileThatFailedForAMissingBackEndConvertsAfterTheInstall) {
  test::BackendDir backends({"pdf-pages", "pdf-layout"});
  frame->converter = std::make_shared<PDFConverter>(std::make_shared<BackendRegistry>(backends.path()));
  // Installing libheif1 has to make the codec turn up in the very folder the converter reads. That
  // folder starts without it, so the first run must fail.
  installer.brings("libheif1", test::built_backend_dir() + "/talvorin-heif-codec.so",
                   backends.path() + "/talvorin-heif-codec.so");
  test::TempDir in, out;
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  wxImage picture(64, 48);
  picture.SetRGB(wxRect(0, 0, 64, 48), 200, 30, 30);
  ASSERT_TRUE(picture.SaveFile(wxString::FromUTF8(in / "photo.png"), wxBITMAP_TYPE_PNG));
  ASSERT_EQ(test::run({"heif-enc", in / "photo.png", "-o", in / "photo.heic"}).status, 0);
  frame->file_panel->add_files_to_list({in / "photo.heic"});
  frame->output_panel->output_folder->SetValue(wxString::FromUTF8(out.path()));
  // Clears the record, starts a run and waits for both the enabled start button and the exact
  // number of boxes, since either may come first. Clearing keeps the first run's boxes out of the
  // second count.
  auto run = [&](std::size_t boxes) {
    dialogs.shown.clear();
    click(frame->output_panel->start_btn);
    return pump_until([&] { return frame->output_panel->start_btn->IsEnabled() && dialogs.shown.size() == boxes; });
  };

  // The question, the progress dialog (recorded, not shown), its final box and the notice.
  ASSERT_TRUE(run(4));
  EXPECT_EQ(cell(frame->file_panel->list_ctrl, 0, 4), "✗ Error");
  EXPECT_EQ(dialogs.titles()[0], "Missing Libraries");
  // The line break in the searched text makes sure that libheif1 is the only package named.
  EXPECT_NE(dialogs.shown[0].message.find("Missing libraries: libheif1\n"), std::string::npos);
  // Only the question has a fixed place, at the front. The other three titles are looked up
  // anywhere in the list, so their order among themselves is left open.
  const auto titles = dialogs.titles();
  for (const char* title : {"Installing Libraries", "Installation Complete", "Conversion Complete"})
    EXPECT_NE(std::find(titles.begin(), titles.end(), title), titles.end()) << title;
  EXPECT_EQ(installer.installed(), std::vector<std::string>{"libheif1"});

  // The second run uses the same window, converter and list row. A lone completion notice means
  // that nothing was missing any more and no question was asked.
  ASSERT_TRUE(run(1));
  EXPECT_EQ(cell(frame->file_panel->list_ctrl, 0, 4), "✓ Completed");
  EXPECT_EQ(dialogs.titles(), std::vector<std::string>{"Conversion Complete"});
  EXPECT_EQ(test::read_pdf(out / "photo.pdf").pages, 1);
}

}  // namespace
}  // namespace talvorin::library_installer
