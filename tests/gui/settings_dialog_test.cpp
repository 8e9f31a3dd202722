/*
 * Drives the settings dialog through its real controls and checks its layout and what OK, the
 * cancelling routes, reset, export and import do to the converter's settings. Some tests build the
 * dialog directly on the frame and the settings record. Others press the frame's settings button,
 * and a driver runs a callback in the user's place once the modal loop is going. Values travel as
 * whole key-to-value maps, taken from the controls or from the record, so one comparison also
 * shows that no other key moved. Other dialogs are not displayed but recorded in order, and the
 * tests find them by index.
 */
#include "settings_dialog/settings_dialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/slider.h>
#include <wx/srchctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/main_frame.h"
#include "app/output_panel.h"
#include "converter/output_naming.h"
#include "converter/pdf_converter.h"
#include "gui/gui_test_support.h"
#include "gui/main_frame_fixture.h"
#include "support/pdf_fixtures.h"
#include "support/test_support.h"

namespace talvorin::settings_dialog {
namespace {

using namespace std::string_literals;
using test::click;
using test::pump;
using test::window_labelled;

// Answers every modal dialog as DialogRecorder does, except the settings dialog: that
// one is shown for real, and once its modal loop runs, `act` plays the user.
class SettingsDialogDriver : public test::DialogRecorder {
 public:
  // Must be set before the settings dialog opens, and must end that dialog, because the modal loop
  // otherwise keeps running.
  std::function<void(SettingsDialog&)> act;
  int settings_result = wxID_NONE;  // how the settings dialog ended

 protected:
  // Called by wxWidgets as a dialog is about to go modal. Returning wxID_NONE lets it be shown
  // normally, while another value becomes the result of ShowModal without the dialog appearing.
  int Enter(wxDialog* dialog) override {
    if (auto* settings = dynamic_cast<SettingsDialog*>(dialog)) {
      // The modal loop has not begun here, so the call is queued. Run directly, `act` would press
      // buttons on a dialog that is not modal yet.
      settings->CallAfter([this, settings] { act(*settings); });
      return wxID_NONE;
    }
    const int answer = DialogRecorder::Enter(dialog);
    // Relies on the base class having just appended the entry for this dialog. The window style of
    // a chooser carries the wxFD_ flags that the test of the file buttons looks at.
    if (dynamic_cast<wxFileDialogBase*>(dialog)) shown.back().style = dialog->GetWindowStyle();
    return answer;
  }
  void Exit(wxDialog* dialog) override {
    // Runs after the modal loop, when the return code is final. Nothing resets the field between
    // openings, so it holds the result of the latest settings dialog to end.
    if (dynamic_cast<SettingsDialog*>(dialog)) settings_result = dialog->GetReturnCode();
  }
};

// Values unlike the defaults in every key.
SettingValues all_changed() {
  // output_type stays PDF because its read-only list offers nothing else, and each value here must
  // be one that the controls can show. The semicolon and spaces in filename_pattern have to
  // survive the trip through an INI file. The s and LL suffixes matter: two SettingValues are
  // equal only if they hold the same type as well as the same content.
  return {{"output_type", "PDF"s},        {"multipage", "One page per file"s}, {"combined_file", "Alle Seiten.pdf"s},
          {"quality", "Low (72 DPI)"s},   {"pagesize", "A5"s},                 {"timeout", "30 minutes"s},
          {"memory_limit", "No limit"s},  {"img_quality", 61LL},               {"auto_rotate", false},
          {"preserve_formatting", false}, {"include_metadata", false},         {"filename_pattern", "{date} x ;y.pdf"s},
          {"overwrite", true},            {"create_subfolder", true},          {"subfolder_name", "pdf/2026"s},
          {"show_notification", false},   {"page_orientation", "Landscape"s},  {"compression", "None"s},
          {"page_margins", "Large (1.5 inch)"s}};
}

class SettingsDialogTest : public test::WithMainFrame {
 protected:
  // A reference to the live settings of the converter, so set_all on it changes what the next
  // dialog starts from.
  ConversionSettings& record() { return frame->converter->settings; }
  // A copy as a map, in the same form as SettingsFile::defaults() and control_values(), so the
  // three can be compared directly.
  SettingValues record_values() { return SettingsFile::values_of(record()); }
  // Presses "⚙ Settings" and lets act play the user while the dialog is open.
  void open_and(const std::function<void(SettingsDialog&)>& act) {
    // Set before the click, since the click returns only after the dialog has closed. That is also
    // why callers can capture locals by reference and read settings_result straight afterwards.
    driver.act = act;
    click(frame->output_panel->settings_btn);
  }

  // GoogleTest builds the fixture anew for each test, so `shown` begins empty and its indices
  // count the dialogs of the current test.
  SettingsDialogDriver driver;
  test::TempDir dir;
};

// What one setting should look like on its tab. The key looks up the default, the label finds the
// window, and choices stay empty for anything but a combo box.
struct ControlSpec {
  const char* key;
  const char* label;  // the row's label, or the check box's own
  std::vector<std::string> choices;
};

// Keeps the order of the list, so comparing the result also checks the order in which the choices
// are offered.
std::vector<std::string> items_of(wxComboBox* box) {
  std::vector<std::string> items;
  for (unsigned i = 0; i < box->GetCount(); ++i) items.push_back(box->GetString(i).utf8_string());
  return items;
}

TEST_F(SettingsDialogTest, TabsControlsAndButtonsAreAsDesigned) {
  SettingsDialog dialog(frame, record());
  EXPECT_EQ(dialog.GetTitle(), "TALVORIN Settings");
  EXPECT_EQ(dialog.GetSize(), wxSize(600, 650));
  EXPECT_FALSE(dialog.HasFlag(wxRESIZE_BORDER));
  EXPECT_TRUE(dialog.HasFlag(wxCLOSE_BOX));
  EXPECT_FALSE(dialog.GetIcons().IsEmpty()) << "the shipped icon.ico";

  // Expects the notebook to be the first child the dialog created. A control created ahead of it
  // would break this lookup, though the dialog might look the same.
  auto* notebook = dynamic_cast<wxNotebook*>(dialog.GetChildren().front());
  ASSERT_TRUE(notebook);
  ASSERT_EQ(notebook->GetPageCount(), 3u);
  const char* tabs[] = {"Common", "Advanced", "Output"};
  // Each tab's controls, top to bottom.
  const std::vector<std::vector<ControlSpec>> pages = {
      {{"output_type", "Output file type:", {"PDF"}},
       {"multipage", "Multipage:", {"As in original file", "One page per file", "Combine all pages"}},
       {"combined_file", "Combined file:", {}},
       {"quality", "PDF Quality:", {"Low (72 DPI)", "Medium (150 DPI)", "High (300 DPI)", "Very High (600 DPI)"}},
       {"pagesize", "Page Size:", {"A4", "Letter", "Legal", "A3", "A5"}}},
      {{"timeout", "Timeout:", {"1 minute", "3 minutes", "5 minutes", "10 minutes", "30 minutes", "No timeout"}},
       {"memory_limit", "Memory limit:", {"256 MB", "512 MB", "1 GB", "2 GB", "4 GB", "No limit"}},
       {"img_quality", "Image Quality:", {}},
       {"auto_rotate", "Auto-rotate images based on EXIF data", {}},
       {"preserve_formatting", "Preserve document formatting", {}},
       {"include_metadata", "Include file metadata in PDF", {}}},
      {{"filename_pattern", "Output filename pattern:",
        {"{original_name}.pdf", "{original_name}_converted.pdf", "{original_name}_{timestamp}.pdf", "Custom..."}},
       {"overwrite", "Overwrite existing files without asking", {}},
       {"create_subfolder", "Create subfolder for converted files", {}},
       {"subfolder_name", "Subfolder name:", {}},
       {"show_notification", "Show notification when conversion completes", {}},
       {"page_orientation", "Page Orientation:", {"Portrait", "Landscape", "Auto"}},
       {"compression", "Compression:", {"None", "Low", "Standard", "High", "Maximum"}},
       {"page_margins", "Page Margins:", {"None", "Small (0.5 inch)", "Normal (1 inch)", "Large (1.5 inch)", "Custom"}}},
  };
  // Shown without a modal loop, so the test keeps control while the windows get real screen
  // positions to compare.
  dialog.Show();
  std::size_t keys = 0;
  for (std::size_t p = 0; p < 3; ++p) {
    SCOPED_TRACE(tabs[p]);
    EXPECT_EQ(notebook->GetPageText(p), tabs[p]);
    // Only the selected page is visible. Pumping events after the switch lets it be laid out
    // before anything on it is measured.
    notebook->SetSelection(p);
    pump();
    wxWindow* page = notebook->GetPage(p);
    // Starts again for each tab, below any position on the page, so the first control passes and
    // each later one must be lower than its predecessor.
    int last_y = -1;
    for (const ControlSpec& spec : pages[p]) {
      SCOPED_TRACE(spec.key);
      ++keys;
      // Searches this page only, so a hit also proves that the setting sits on the intended tab.
      wxWindow* labelled = window_labelled(page, spec.label);
      ASSERT_TRUE(labelled);
      auto* check_box = dynamic_cast<wxCheckBox*>(labelled);
      const int y = labelled->GetScreenPosition().y;
      EXPECT_GT(y, last_y) << "below the control before it";
      last_y = y;
      // Expected values come from the settings' own defaults, so a changed default needs no edit
      // here, apart from the slider's 95 further down.
      const SettingValue def = *ConversionSettings::default_of(spec.key);
      // A check box carries its own label, so the window found is already the control and there is
      // no neighbour to look for.
      if (check_box) {
        EXPECT_EQ(check_box->GetValue(), std::get<bool>(def));
        continue;
      }
      // A labelled row: the label, and its control beside it on the right.
      wxWindow* beside = nullptr;
      const wxRect label = labelled->GetScreenRect();
      for (wxWindow* sibling : labelled->GetParent()->GetChildren()) {
        const wxRect r = sibling->GetScreenRect();
        // Accepts a sibling that starts right of the label and whose vertical centre is less than
        // half its own height from the label's centre. With a label at top 100 and height 20, the
        // centre is 110. A field at top 95 and height 30 has centre 110 and matches. The next
        // row's field at top 135 has centre 150, and 40 is not below 15.
        if (sibling != labelled && r.x > label.GetRight() && std::abs(r.GetTop() + r.height / 2 - (label.GetTop() + label.height / 2)) < r.height / 2)
          beside = sibling;
      }
      ASSERT_TRUE(beside);
      if (auto* box = dynamic_cast<wxComboBox*>(beside)) {
        EXPECT_EQ(items_of(box), spec.choices);
        // The pattern is the one combo box the user may type into. The others can hold nothing but
        // a listed choice.
        EXPECT_EQ(box->HasFlag(wxCB_READONLY), std::string(spec.key) != "filename_pattern");
        EXPECT_EQ(box->GetValue().utf8_string(), std::get<std::string>(def));
      } else if (auto* field = dynamic_cast<wxTextCtrl*>(beside)) {
        // Fails if a setting that should offer a list has become a plain text field.
        EXPECT_TRUE(spec.choices.empty());
        EXPECT_FALSE(field->IsMultiLine());
        EXPECT_EQ(field->GetValue().utf8_string(), std::get<std::string>(def));
      } else {
        // What is neither a combo box nor a text field has to be the image quality slider, whose
        // value is a number and not a string.
        auto* slider = dynamic_cast<wxSlider*>(beside);
        ASSERT_TRUE(slider);
        EXPECT_EQ(slider->GetMin(), 50);
        EXPECT_EQ(slider->GetMax(), 100);
        EXPECT_EQ(slider->GetValue(), 95);
        EXPECT_TRUE(slider->HasFlag(wxSL_HORIZONTAL) && slider->HasFlag(wxSL_LABELS));
      }
    }
  }
  // 5 settings on Common, 6 on Advanced and 8 on Output. A new setting needs a row in the table
  // and a new count here.
  EXPECT_EQ(keys, 19u);
  EXPECT_EQ(dialog.search_ctrl->GetDescriptiveText(), "Search...");
  EXPECT_EQ(dialog.search_ctrl->GetValue(), "");
  // With this style Enter in the search field raises an event of the field. Without it, the key
  // would go to the dialog's default button, which is OK.
  EXPECT_TRUE(dialog.search_ctrl->HasFlag(wxTE_PROCESS_ENTER));
  EXPECT_LT(dialog.search_ctrl->GetScreenPosition().y, dialog.timeout->GetScreenPosition().y);
  for (const char* group : {"Task Processor", "Image Settings", "Document Settings", "PDF Enhancement"})
    EXPECT_TRUE(dynamic_cast<wxStaticBox*>(window_labelled(&dialog, group))) << group;
  // Grouped controls are children of their static box, so the parent's label tells which group a
  // control belongs to.
  EXPECT_EQ(dialog.timeout->GetParent()->GetLabel(), "Task Processor");
  EXPECT_EQ(dialog.page_margins->GetParent()->GetLabel(), "PDF Enhancement");
  auto* note = window_labelled(&dialog, "Available variables: {original_name}, {timestamp}, {date}");
  ASSERT_TRUE(note);
  EXPECT_EQ(note->GetForegroundColour(), wxColour(100, 100, 100));
  EXPECT_EQ(note->GetFont().GetPointSize(), 8);
  EXPECT_EQ(note->GetFont().GetWeight(), wxFONTWEIGHT_NORMAL);

  // The button row, left to right at the bottom right.
  const std::vector<std::pair<const char*, int>> buttons = {
      {"Export", 100}, {"Import", 100}, {"Reset to default", 120}, {"OK", 100}, {"Cancel", 100}};
  // Each button must start further right than the one before, which checks the order of the row
  // without fixing exact positions.
  int last_x = 0;
  for (const auto& [label, width] : buttons) {
    auto* button = dynamic_cast<wxButton*>(window_labelled(&dialog, label));
    ASSERT_TRUE(button) << label;
    EXPECT_EQ(button->GetSize().x, width) << label;
    EXPECT_GT(button->GetScreenPosition().x, last_x) << label;
    EXPECT_GT(button->GetScreenPosition().y, notebook->GetScreenPosition().y + notebook->GetSize().y);
    last_x = button->GetScreenPosition().x;
  }
  EXPECT_EQ(window_labelled(&dialog, "OK")->GetId(), wxID_OK);
  EXPECT_EQ(window_labelled(&dialog, "Cancel")->GetId(), wxID_CANCEL);
  EXPECT_EQ(dialog.GetDefaultItem(), window_labelled(&dialog, "OK"));
  // GetRect is relative to the parent and GetRight names the last pixel inside, hence the extra 1.
  // In a client area 600 wide, a button whose right edge is 584 leaves 600 - 584 - 1 = 15.
  const wxRect cancel = window_labelled(&dialog, "Cancel")->GetRect();
  EXPECT_EQ(dialog.GetClientSize().x - cancel.GetRight() - 1, 15) << "5 px of its own and 10 of the row";
  dialog.Hide();
}

TEST_F(SettingsDialogTest, OkStoresTheControlsAndTheNextOpeningShowsThem) {
  open_and([](SettingsDialog& d) {
    d.pagesize->SetSelection(1);  // Letter
    d.img_quality->SetValue(70);
    d.overwrite->SetValue(true);
    // An empty name is a value of its own: it must be stored as empty and not turned back into the
    // default.
    d.combined_file->SetValue("");
    // This entry of the list is stored as the literal text, with no pattern put in its place.
    d.filename_pattern->SetValue("Custom...");
    click(d.FindWindow(wxID_OK));
  });
  EXPECT_EQ(driver.settings_result, wxID_OK);
  // Starts from all defaults and changes five keys, so the comparison fails if OK alters a sixth.
  SettingValues expected = SettingsFile::defaults();
  expected["pagesize"] = "Letter"s;
  expected["img_quality"] = 70LL;
  expected["overwrite"] = true;
  expected["combined_file"] = ""s;
  expected["filename_pattern"] = "Custom..."s;
  EXPECT_EQ(record_values(), expected);

  SettingValues shown;
  // The second dialog is filled from the record, so reading its controls before touching them
  // shows whether the stored values came back.
  open_and([&](SettingsDialog& d) {
    shown = d.control_values();
    click(d.FindWindow(wxID_OK));  // unchanged: the same values go back
  });
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(record_values(), expected);
  EXPECT_TRUE(driver.shown.empty()) << "no message of its own";
}

TEST_F(SettingsDialogTest, CancelEscapeAndTheCloseBoxWriteNothing) {
  // The record differs from what the controls will show, so a stray write by any of the three ways
  // would be visible.
  record().set_all(all_changed());
  const std::vector<std::pair<const char*, std::function<void(SettingsDialog&)>>> ways = {
      {"Cancel", [](SettingsDialog& d) { click(d.FindWindow(wxID_CANCEL)); }},
      {"Escape",
       [](SettingsDialog& d) {
         // wxDialog handles Escape through this event, so sending it straight to the dialog
         // follows the path of a key press without needing keyboard focus.
         wxKeyEvent escape(wxEVT_CHAR_HOOK);
         escape.m_keyCode = WXK_ESCAPE;
         escape.SetEventObject(&d);
         d.ProcessWindowEvent(escape);
       }},
      {"close box", [](SettingsDialog& d) { d.Close(); }},
  };
  for (const auto& [way, close] : ways) {
    open_and([&](SettingsDialog& d) {
      d.show_values(SettingsFile::defaults());
      d.subfolder_name->SetValue("elsewhere");
      close(d);
    });
    // Escape and the close box must give the same result as the Cancel button, since callers see
    // only the return code.
    EXPECT_EQ(driver.settings_result, wxID_CANCEL) << way;
    EXPECT_EQ(record_values(), all_changed()) << way;
  }
}

TEST_F(SettingsDialogTest, FillsChoicesWithoutLetterCaseAndOtherValuesLeaveTheDefault) {
  // Listed choices match whatever their letter case, and the box then shows its own spelling. B5
  // and Word are in no list, so those boxes keep A4 and PDF. The empty combined_file is taken as
  // it is, because a text field has no list to match.
  record().set_all({{"quality", "very high (600 dpi)"s},
                    {"pagesize", "B5"s},
                    {"timeout", "1 MINUTE"s},
                    {"output_type", "Word"s},
                    {"combined_file", ""s},
                    {"img_quality", 55LL},
                    {"auto_rotate", false}});
  SettingsDialog dialog(frame, record());
  EXPECT_EQ(dialog.quality->GetValue(), "Very High (600 DPI)");
  EXPECT_EQ(dialog.pagesize->GetValue(), "A4");
  EXPECT_EQ(dialog.timeout->GetValue(), "1 minute");
  EXPECT_EQ(dialog.output_type->GetValue(), "PDF");
  EXPECT_EQ(dialog.combined_file->GetValue(), "");
  EXPECT_EQ(dialog.img_quality->GetValue(), 55);
  EXPECT_FALSE(dialog.auto_rotate->GetValue());
  const SettingValues shown = dialog.control_values();
  EXPECT_EQ(shown.at("pagesize"), SettingValue("A4"s)) << "what OK would store";
  EXPECT_EQ(shown.at("quality"), SettingValue("Very High (600 DPI)"s));
}

TEST_F(SettingsDialogTest, ResetAsksAndThenResetsTheControlsOnly) {
  record().set_all(all_changed());
  SettingsDialog dialog(frame, record());
  wxWindow* reset = window_labelled(&dialog, "Reset to default");

  // Answering No comes first, while the controls still differ from the defaults, so an unwanted
  // reset would show.
  driver.yes_no_answer = wxID_NO;
  click(reset);
  ASSERT_EQ(driver.shown.size(), 1u);
  EXPECT_EQ(driver.shown[0].title, "Reset Settings");
  EXPECT_EQ(driver.shown[0].message, "Are you sure you want to reset all settings to default?");
  // wxYES_NO is two bits, so the masked value is compared with the whole mask. A plain truth test
  // would pass with just one of the flags set.
  EXPECT_EQ(driver.shown[0].style & (wxYES_NO | wxICON_QUESTION), wxYES_NO | wxICON_QUESTION);
  EXPECT_EQ(dialog.control_values(), all_changed());

  driver.yes_no_answer = wxID_YES;
  click(reset);
  // Entry 0 is the question answered No, entry 1 the same question answered Yes, and entry 2 the
  // notice that follows.
  ASSERT_EQ(driver.shown.size(), 3u);
  EXPECT_EQ(driver.shown[2].title, "Reset Complete");
  EXPECT_EQ(driver.shown[2].message, "Settings reset to default values.");
  EXPECT_TRUE(driver.shown[2].style & wxICON_INFORMATION);
  EXPECT_EQ(dialog.control_values(), SettingsFile::defaults());
  EXPECT_EQ(record_values(), all_changed()) << "until OK";
}

TEST_F(SettingsDialogTest, ExportThenImportRestoresEveryControl) {
  SettingsDialog dialog(frame, record());
  dialog.show_values(all_changed());
  // Makes sure the controls can hold each of these values before the round trip through the file
  // is judged.
  ASSERT_EQ(dialog.control_values(), all_changed());
  const std::string path = dir / "mine.ini";
  dialog.export_to(path);
  ASSERT_EQ(driver.shown.size(), 1u);
  EXPECT_EQ(driver.shown[0].title, "Success");
  EXPECT_EQ(driver.shown[0].message, "Settings exported successfully!");
  EXPECT_TRUE(driver.shown[0].style & wxICON_INFORMATION);
  // The record still holds the defaults at this point, so matching text proves that export reads
  // the controls and not the record.
  EXPECT_EQ(test::read_file(path), SettingsFile::text(all_changed())) << "what the controls show";
  EXPECT_EQ(record_values(), SettingsFile::defaults());

  // Puts the controls back first, so the values seen after the import can only have come from the
  // file.
  dialog.show_values(SettingsFile::defaults());
  dialog.import_from(path);
  ASSERT_EQ(driver.shown.size(), 2u);
  EXPECT_EQ(driver.shown[1].title, "Success");
  EXPECT_EQ(driver.shown[1].message, "Settings imported successfully!");
  EXPECT_EQ(dialog.control_values(), all_changed());
  EXPECT_EQ(record_values(), SettingsFile::defaults()) << "until OK";
}

TEST_F(SettingsDialogTest, FailedImportsAndExportsSayWhy) {
  SettingsDialog dialog(frame, record());
  // The section name is case-sensitive: [settings] in place of [Settings] makes the whole file
  // invalid, and its A5 is not applied.
  dialog.import_from(dir.write("lower.ini", "[settings]\npagesize = A5\n"));
  // Values are applied one by one until the first bad one. Here the page size is taken, the image
  // quality stops the import and auto_rotate is not reached.
  dialog.import_from(dir.write("word.ini", "[Settings]\npagesize = letter\nimg_quality = high\nauto_rotate = False\n"));
  // The folder "missing" does not exist, so the file cannot be opened and the system's reason
  // appears in the message.
  dialog.export_to(dir / "missing/out.ini");
  ASSERT_EQ(driver.shown.size(), 3u);
  EXPECT_EQ(driver.shown[0].message, "Invalid settings file format.");
  EXPECT_EQ(driver.shown[1].message, "Error importing settings: img_quality is not a whole number: 'high'");
  EXPECT_EQ(driver.shown[2].message,
            "Error exporting settings: No such file or directory: '" + dir / "missing/out.ini'");
  for (const auto& box : driver.shown) {
    EXPECT_EQ(box.title, "Error");
    EXPECT_TRUE(box.style & wxICON_ERROR);
  }
  EXPECT_EQ(dialog.pagesize->GetValue(), "Letter") << "set before the import stopped";
  EXPECT_EQ(dialog.img_quality->GetValue(), 95);
  EXPECT_TRUE(dialog.auto_rotate->GetValue()) << "after the stop: unchanged";
}

TEST_F(SettingsDialogTest, FileButtonsAskForIniFilesAndACancelDoesNothing) {
  SettingsDialog dialog(frame, record());
  click(window_labelled(&dialog, "Export"));
  click(window_labelled(&dialog, "Import"));
  // Exactly the two choosers: a third entry would be a success or error box after a cancelled
  // choice.
  ASSERT_EQ(driver.shown.size(), 2u) << "cancelled choosers, no message";
  EXPECT_EQ(driver.shown[0].message, "Export settings");
  EXPECT_EQ(driver.shown[0].wildcard, "INI files (*.ini)|*.ini");
  // The driver stored the window style of the chooser itself in this entry, so the wxFD_ flags can
  // be read here.
  EXPECT_TRUE(driver.shown[0].style & wxFD_SAVE);
  EXPECT_TRUE(driver.shown[0].style & wxFD_OVERWRITE_PROMPT);
  EXPECT_EQ(driver.shown[1].message, "Import settings");
  EXPECT_EQ(driver.shown[1].wildcard, "INI files (*.ini)|*.ini");
  EXPECT_TRUE(driver.shown[1].style & wxFD_OPEN);
  EXPECT_FALSE(driver.shown[1].multiple);
}

// Outputs stay inside the output folder: OK refuses such a name and says why, writes
// nothing and leaves the dialog open; a nested subfolder is fine.
TEST_F(SettingsDialogTest, OkRefusesOutputNamesThatLeadOut) {
  struct Case {
    const char* key;
    std::string value;
  };
  // A pattern names a single file, so even "a/b" is refused, while a subfolder may be nested, as
  // "pdf/2026" shows further down. Absolute paths, ".." and a bare "." are refused as well.
  const std::vector<Case> cases = {{"filename_pattern", "../escaped_{original_name}"}, {"filename_pattern", "a/b"},
                                   {"combined_file", "/etc/x"},  {"combined_file", ".."},
                                   {"subfolder_name", "../../up"}, {"subfolder_name", "/tmp/x"},
                                   {"subfolder_name", "."}};
  SettingsDialog dialog(frame, record());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key + " = "s + c.value);
    // Emptied for each case, so that entry 0 is the refusal of this case and the count of 1 holds.
    driver.shown.clear();
    // One bad value among defaults, so the message has to be about that key.
    SettingValues values = SettingsFile::defaults();
    values[c.key] = c.value;
    dialog.show_values(values);
    click(dialog.FindWindow(wxID_OK));
    ASSERT_EQ(driver.shown.size(), 1u);
    EXPECT_EQ(driver.shown[0].title, "Invalid Setting");
    // The expected text comes from the function that words the refusal, so this checks the key and
    // value reported, not the phrasing.
    EXPECT_EQ(driver.shown[0].message, unsafe_output_setting(c.key, c.value));
    EXPECT_TRUE(driver.shown[0].style & wxICON_ERROR);
    EXPECT_EQ(record_values(), SettingsFile::defaults());
  }

  bool open_after_ok = false;
  // Whether the dialog stays open can only be seen in a modal run, so this part goes through the
  // settings button. One callback presses OK twice: first refused, then accepted.
  open_and([&](SettingsDialog& d) {
    d.filename_pattern->SetValue("../escaped_{original_name}");
    click(d.FindWindow(wxID_OK));
    open_after_ok = d.IsModal();
    // Letters outside ASCII must reach the record as the same UTF-8 text.
    d.filename_pattern->SetValue(wxString::FromUTF8("Grüße {original_name}.pdf"));
    d.subfolder_name->SetValue("pdf/2026");
    click(d.FindWindow(wxID_OK));
  });
  EXPECT_TRUE(open_after_ok) << "refused, the dialog stays";
  EXPECT_EQ(driver.settings_result, wxID_OK);
  EXPECT_EQ(record().get_string("subfolder_name"), "pdf/2026");
  EXPECT_EQ(record().get_string("filename_pattern"), "Grüße {original_name}.pdf");
}

TEST_F(SettingsDialogTest, OpensDuringARunAndItsChangeReachesTheRecord) {
  frame->file_panel->add_files_to_list({dir.write("a.pdf", test::make_pdf({{}}))});
  frame->output_panel->output_folder->SetValue(wxString::FromUTF8(dir / "out"));
  click(frame->output_panel->start_btn);
  // The disabled start button shows that a run is under way. Without that, the rest would only
  // repeat the ordinary case.
  ASSERT_FALSE(frame->output_panel->start_btn->IsEnabled());
  EXPECT_TRUE(frame->output_panel->settings_btn->IsEnabled());
  open_and([](SettingsDialog& d) {
    d.timeout->SetSelection(0);  // 1 minute
    click(d.FindWindow(wxID_OK));
  });
  // The first choice, "1 minute", must arrive in the record as 60 seconds even though the run has
  // already begun.
  EXPECT_EQ(record().timeout_seconds(), 60);
  // The button comes back when the run ends. Waiting for it keeps the run from outliving the frame
  // and the temporary folder it uses.
  ASSERT_TRUE(test::pump_until([&] { return frame->output_panel->start_btn->IsEnabled(); }));
}

}  // namespace
}  // namespace talvorin::settings_dialog
