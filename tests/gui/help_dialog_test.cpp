/*
 * Checks the help and about dialogs in three ways. Most tests construct a dialog on the stack and
 * read its controls directly, with Show() and pump() where the layout has to be real. To test
 * closing, show_and_press runs the dialog modally and presses a button from inside its event loop,
 * with a timer as a way out. To test the menu commands, a modal hook of the test's own catches the
 * dialog that the frame opens and cancels it.
 */
#include "app/help_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include <wx/button.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "app/main_frame.h"
#include "converter/pdf_converter.h"
#include "gui/gui_test_support.h"
#include "gui/main_frame_fixture.h"

namespace talvorin::app {
namespace {

using test::pump;

const wxColour kBlue(0, 120, 215);

std::string utf8(const wxString& text) { return text.utf8_string(); }

// The first text field directly on the page, or null if there is none; deeper levels are not
// searched.
wxTextCtrl* page_text(HelpDialog& dialog, std::size_t page) {
  for (wxWindow* child : dialog.notebook->GetPage(page)->GetChildren())
    if (auto* text = dynamic_cast<wxTextCtrl*>(child)) return text;
  return nullptr;
}

// The label showing text, anywhere below root.
wxStaticText* static_text(wxWindow* root, const std::string& text) {
  // Searches depth first and returns the first match, or null; root itself is not compared.
  // GetLabelText strips mnemonic markers, so the text to look for has a plain "&" where the label
  // needs "&&".
  for (wxWindow* child : root->GetChildren()) {
    if (auto* label = dynamic_cast<wxStaticText*>(child); label && utf8(label->GetLabelText()) == text) return label;
    if (wxStaticText* below = static_text(child, text)) return below;
  }
  return nullptr;
}

void expect_font(wxWindow* window, int points, bool bold, const wxColour& colour) {
  // A failed ASSERT leaves this helper but not the calling test, so a caller that goes on to use
  // the window needs it to exist.
  ASSERT_TRUE(window);
  EXPECT_EQ(window->GetFont().GetPointSize(), points);
  EXPECT_EQ(window->GetFont().GetWeight() == wxFONTWEIGHT_BOLD, bold);
  EXPECT_EQ(window->GetForegroundColour(), colour);
}

// Shows the dialog modally, presses the button with this id once it runs, and returns
// what ShowModal returned; -99 when the press did not end it within 5 s.
int show_and_press(wxDialog& dialog, int id) {
  // Outlives both lambdas that use it, because ShowModal returns before this function does. Its
  // destructor stops it if it has not fired.
  wxTimer backstop;
  backstop.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { dialog.EndModal(-99); });
  // Queued before ShowModal and run by the modal loop, so the button is pressed while the dialog
  // can be ended. The timer starts before the press in case the press has no effect.
  dialog.CallAfter([&dialog, id, &backstop] {
    backstop.StartOnce(5000);
    test::click(dialog.FindWindow(id));
  });
  return dialog.ShowModal();
}

using HelpDialogTest = test::WithMainFrame;

TEST_F(HelpDialogTest, ThreeReadOnlyPagesOfTextOpeningOnTheFirst) {
  // On the stack, so the dialog is gone before the fixture takes down the frame that is its
  // parent.
  HelpDialog dialog(frame);
  dialog.Show();
  pump();
  EXPECT_EQ(dialog.GetTitle(), "TALVORIN Help");
  EXPECT_EQ(dialog.GetSize(), wxSize(700, 600));
  EXPECT_EQ(dialog.GetParent(), frame);
  expect_font(static_text(&dialog, "TALVORIN - Help & Documentation"), 16, true, kBlue);

  ASSERT_EQ(dialog.notebook->GetPageCount(), 3u);
  EXPECT_EQ(dialog.notebook->GetSelection(), 0);
  const char* titles[] = {"Getting Started", "Supported Formats", "Settings Guide"};
  for (std::size_t page = 0; page < 3; ++page) {
    SCOPED_TRACE(titles[page]);
    EXPECT_EQ(dialog.notebook->GetPageText(page), titles[page]);
    wxTextCtrl* text = page_text(dialog, page);
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->IsMultiLine());
    EXPECT_FALSE(text->IsEditable());
    EXPECT_TRUE(text->HasFlag(wxTE_WORDWRAP));
    EXPECT_EQ(text->GetBackgroundColour(), *wxWHITE);
    EXPECT_EQ(text->GetFont().GetPointSize(), 10);
    // The text begins with an empty line, which serves as a top margin.
    EXPECT_EQ(text->GetValue()[0], '\n');
    // A field filled with text may be left scrolled to its end; position 0 keeps the heading in
    // view.
    EXPECT_EQ(text->GetInsertionPoint(), 0);  // shown from the top
    // Longer than the page: the field scrolls.
    EXPECT_GT(text->GetNumberOfLines() * text->GetCharHeight(), text->GetClientSize().y);
  }

  auto* close = dynamic_cast<wxButton*>(dialog.FindWindow(wxID_CLOSE));
  ASSERT_TRUE(close);
  EXPECT_EQ(close->GetLabel(), "Close");
  EXPECT_EQ(dialog.GetDefaultItem(), close);
}

TEST_F(HelpDialogTest, PagesNameEverySectionAndEveryFormat) {
  HelpDialog dialog(frame);
  // One list per page, in page order. The entries are searched as substrings, so their order and
  // the text between them are free.
  const std::vector<std::vector<std::string>> must_say = {
      {"HOW TO USE TALVORIN", "1. ADD FILES", "📄 Add Files", "📁 Add Folder", "2. SELECT FILES", "✓",
       "3. CONFIGURE OUTPUT", "\"📁\"", "⚙ Settings", "PDF Quality (DPI)", "Page Size", "Filename Pattern",
       "And more...", "4. START CONVERSION", "▶ START CONVERSION", "Status column", "5. MANAGE FILES", "Save List",
       "Load List", "Clear List", "TIPS:"},
      {"SUPPORTED FILE FORMATS", "📄 DOCUMENTS:", "🌐 WEB FILES:", "📊 SPREADSHEETS:", "🖼️ IMAGES:", "💾 DATA FILES:",
       "PDF - Portable Document Format", "DOCX - Microsoft Word (new format)", "DOC - Microsoft Word (old format)",
       "TXT - Plain Text", "RTF - Rich Text Format", "MD/MARKDOWN - Markdown Format",
       "HTML - HyperText Markup Language", "HTM - HTML variant", "MHT - MHTML Archive",
       "XLSX - Microsoft Excel (new format)", "XLS - Microsoft Excel (old format)", "CSV - Comma-Separated Values",
       "JPG/JPEG - JPEG Image", "PNG - Portable Network Graphics", "BMP - Bitmap Image",
       "TIFF/TIF - Tagged Image File", "GIF - Graphics Interchange Format", "HEIC - High Efficiency Image",
       "SVG - Scalable Vector Graphics", "JSON - JavaScript Object Notation", "XML - eXtensible Markup Language"},
      {"SETTINGS GUIDE", "COMMON SETTINGS:", "Output file type:", "Multipage:", "Combined file:", "PDF Quality:",
       "DPI", "A4, Letter, Legal, A3 or A5", "ADVANCED SETTINGS:", "Timeout:", "Memory limit:", "Image Quality:",
       "50 to 100 %", "Auto-rotate:", "EXIF", "Preserve formatting:", "Include metadata:", "OUTPUT SETTINGS:",
       "Filename pattern:", "{original_name}", "{timestamp}", "{date}", "Overwrite:", "Create subfolder:",
       "Show notification:", "PDF ENHANCEMENT:", "Page Orientation: Portrait, Landscape, or Auto",
       "Compression: None, Low, Standard, High, or Maximum", "Page Margins: None, Small, Normal, Large, or Custom",
       "SETTINGS MANAGEMENT:", "Export:", "Import:", "Reset:", ".ini", "TIP: Export your preferred settings for reuse!"},
  };
  for (std::size_t page = 0; page < 3; ++page) {
    const std::string text = utf8(page_text(dialog, page)->GetValue());
    for (const std::string& words : must_say[page]) EXPECT_NE(text.find(words), std::string::npos) << words;
  }
  // Every kind the engine converts is on the formats page.
  const std::string formats = utf8(page_text(dialog, 1)->GetValue());
  // A copy, since it is changed to capitals in place. The entries begin with a dot, which
  // substr(1) drops: ".docx" is searched for as "DOCX".
  for (std::string extension : frame->converter->supported_formats) {
    std::transform(extension.begin(), extension.end(), extension.begin(), ::toupper);
    EXPECT_NE(formats.find(extension.substr(1)), std::string::npos) << extension;
  }
}

TEST_F(HelpDialogTest, TheCloseButtonEndsIt) {
  HelpDialog dialog(frame);
  // Accepts whatever the dialog returns on closing; -99 would mean that the timer had to end it.
  EXPECT_NE(show_and_press(dialog, wxID_CLOSE), -99);
}

TEST_F(HelpDialogTest, HelpOpensTheHelpDialogOnItsFirstPage) {
  // What the F1 accelerator sends; the menu test checks the accelerator itself.
  struct Seen : wxModalDialogHook {
    std::string title;
    int page = -1;
    // Called before the dialog would appear, so page is the one it would open on. Returning
    // wxID_CANCEL ends ShowModal at once, which lets ProcessWindowEvent below return.
    int Enter(wxDialog* dialog) override {
      title = utf8(dialog->GetTitle());
      if (auto* help = dynamic_cast<HelpDialog*>(dialog)) page = help->notebook->GetSelection();
      return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
  } seen;
  seen.Register();
  wxCommandEvent help(wxEVT_MENU, wxID_HELP);
  frame->ProcessWindowEvent(help);
  // Needs no pump(): the menu event is handled directly, and the hook has run by the time it
  // returns.
  EXPECT_EQ(seen.title, "TALVORIN Help");
  EXPECT_EQ(seen.page, 0);

  wxCommandEvent about(wxEVT_MENU, wxID_ABOUT);
  frame->ProcessWindowEvent(about);
  EXPECT_EQ(seen.title, "About TALVORIN");
  seen.Unregister();
}

TEST_F(HelpDialogTest, AboutShowsNameVersionAndDescription) {
  AboutDialog dialog(frame);
  dialog.Show();
  pump();
  EXPECT_EQ(dialog.GetTitle(), "About TALVORIN");
  // The width is fixed, but the height is a minimum, because the text may need more room with
  // another font.
  EXPECT_EQ(dialog.GetSize().x, 500);
  EXPECT_GE(dialog.GetSize().y, 450);
  const wxColour pale(200, 220, 255);
  wxStaticText* name = static_text(&dialog, "TALVORIN");
  expect_font(name, 28, true, *wxWHITE);
  EXPECT_EQ(name->GetParent()->GetBackgroundColour(), kBlue);
  // The coloured band behind the name spans the full width of the dialog.
  EXPECT_EQ(name->GetParent()->GetSize().x, dialog.GetClientSize().x);
  expect_font(static_text(&dialog, "Universal File to PDF Converter"), 12, false, pale);
  wxStaticText* version = static_text(&dialog, "Version 1.0");
  expect_font(version, 12, true, kBlue);
  EXPECT_EQ(version->GetParent()->GetBackgroundColour(), *wxWHITE);

  const std::string description =
      "A powerful and user-friendly application for converting\nvarious file formats to PDF.\n\n"
      "Supports multiple formats including:\n"
      "• Documents (PDF, Word DOCX/DOC, Text, RTF, HTML, Markdown)\n"
      "• Images (JPEG, PNG, BMP, TIFF, GIF, HEIC, SVG)\n"
      "• Spreadsheets (Excel XLSX/XLS, CSV)\n"
      "• Data files (JSON, XML)\n\n"
      "Features:\n"
      "✓ Batch conversion\n"
      "✓ High-quality output\n"
      "✓ Customizable settings (page size, orientation, margins, compression)\n"
      "✓ Professional formatting preservation\n"
      "✓ Commercial-use friendly libraries";
  wxStaticText* text = nullptr;
  // The description is found as the sibling of the version label, so their panel has to hold just
  // these two; with more children the last one would be taken.
  for (wxWindow* child : version->GetParent()->GetChildren())
    if (child != version) text = dynamic_cast<wxStaticText*>(child);
  ASSERT_TRUE(text);
  // Wrapping may break the long lines further, so compare without line breaks.
  auto words = [](std::string s) {
    // Wrap() turns a space into a line break, so mapping breaks back to spaces makes both texts
    // equal. A blank line becomes two spaces on both sides.
    std::replace(s.begin(), s.end(), '\n', ' ');
    return s;
  };
  EXPECT_EQ(words(utf8(text->GetLabelText())), words(description));
  EXPECT_EQ(text->GetFont().GetPointSize(), 10);
  EXPECT_LE(text->GetSize().x, 450);
  // Centres the lines within the label, which matters because the text has several of different
  // length.
  EXPECT_TRUE(text->HasFlag(wxALIGN_CENTRE_HORIZONTAL));

  auto* close = dynamic_cast<wxButton*>(dialog.FindWindow(wxID_OK));
  ASSERT_TRUE(close);
  EXPECT_EQ(close->GetLabel(), "Close");
  EXPECT_EQ(close->GetSize().x, 100);
  EXPECT_EQ(close->GetBackgroundColour(), kBlue);
  EXPECT_EQ(close->GetForegroundColour(), *wxWHITE);
  // The default item is what the Enter key activates in a dialog.
  EXPECT_EQ(dialog.GetDefaultItem(), close);  // Enter presses it
  // The whole text shows, above the button.
  EXPECT_EQ(text->GetSize().y, text->GetBestSize().y);
  EXPECT_LE(text->GetRect().GetBottom(), text->GetParent()->GetClientSize().y);
  // Screen coordinates, so that the comparison holds whatever parent each control has.
  EXPECT_LE(text->GetScreenRect().GetBottom(), close->GetScreenRect().GetTop());
  // The dialog was shown without a modal loop above; it is hidden first so that ShowModal can show
  // it afresh.
  dialog.Hide();
  // Here the exact result is known: the button has the id wxID_OK, and that is what ShowModal
  // returns.
  EXPECT_EQ(show_and_press(dialog, wxID_OK), wxID_OK);
}

}  // namespace
}  // namespace talvorin::app
