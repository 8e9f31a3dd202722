// What the window tests share: the toolkit started once per test program on the
// virtual display, a recorder that answers modal dialogs instead of showing them,
// and a way to let the GUI thread run until something has happened.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/listctrl.h>
#include <wx/modalhook.h>
#include <wx/window.h>

namespace talvorin::test {

// Every modal dialog while it lives: recorded, never shown. Message boxes are
// answered with OK, or with yes_no_answer; file and folder choosers, and dialogs of
// our own (recorded by title), are cancelled.
class DialogRecorder : public wxModalDialogHook {
 public:
  struct Shown {
    std::string title;    // a message box's or our own dialog's
    std::string message;  // a chooser's title
    long style = 0;       // a message box's buttons and icon
    std::string wildcard;  // a file chooser's filters
    bool multiple = false;
  };

  DialogRecorder() { Register(); }
  std::vector<Shown> shown;
  int yes_no_answer = wxID_YES;

  // The titles of the dialogs, in order shown (empty for choosers).
  std::vector<std::string> titles() const;

 protected:
  int Enter(wxDialog* dialog) override;
};

// Runs the GUI thread's events (posted calls included) until done() holds or the
// time is up; false when it is up.
bool pump_until(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(60));
// Runs the events queued now.
void pump();

// A click on a button, as its own handlers and the window's see it.
void click(wxWindow* button);

// Every window below root whose label is text.
std::vector<wxWindow*> windows_labelled(wxWindow* root, const std::string& text);
wxWindow* window_labelled(wxWindow* root, const std::string& text);

// The text of one cell of a list control.
std::string cell(wxListCtrl* list, long row, int column);

// The colour of a pixel of a bitmap.
wxColour pixel(const wxBitmap& bitmap, int x, int y);

}  // namespace talvorin::test
