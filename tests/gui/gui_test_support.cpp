/*
 * Starts the wxWidgets toolkit once for the test program and supplies the helpers with which
 * window tests act and look. The environment registers itself during static initialisation, so
 * Google Test starts the toolkit before the first test and shuts it down after the last.
 * DialogRecorder hooks into modal dialogs and returns an answer in place of showing them. The pump
 * functions stand in for a main loop, which these tests do not run: queued events and pending
 * deletions are handled when a test pumps.
 */
#include "gui/gui_test_support.h"

#include <gtest/gtest.h>

#include <thread>

#include <wx/app.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>

namespace talvorin::test {

namespace {

// The toolkit, started on the display that the test runner provides.
class ToolkitEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    // Static and writable, because the toolkit may keep these pointers after SetUp returns.
    static char name[] = "gui_test";
    static char* argv[] = {name, nullptr};
    int argc = 1;
    // Must come before wxEntryStart, which uses the instance it finds.
    wxApp::SetInstance(new wxApp);
    started_ = wxEntryStart(argc, argv);
    ASSERT_TRUE(started_) << "no display: run through tests/gui/with-xvfb";
    // Each window test destroys its frame; by default the application would take the loss of its
    // last window as a signal to exit.
    wxTheApp->SetExitOnFrameDelete(false);
  }
  void TearDown() override {
    if (!started_) return;
    // Lets windows that are still queued for deletion go while the toolkit is up.
    pump();
    wxEntryCleanup();
  }

 private:
  bool started_ = false;
};

// Google Test takes ownership of the environment and deletes it.
[[maybe_unused]] testing::Environment* const kToolkit = testing::AddGlobalTestEnvironment(new ToolkitEnvironment);

}  // namespace

std::vector<std::string> DialogRecorder::titles() const {
  std::vector<std::string> out;
  for (const Shown& s : shown) out.push_back(s.title);
  return out;
}

// wxWidgets calls this at the start of ShowModal. A result other than wxID_NONE becomes
// ShowModal's own result, and the dialog does not appear.
int DialogRecorder::Enter(wxDialog* dialog) {
  Shown s;
  if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog)) {
    s.title = box->GetTitle().utf8_string();
    s.message = box->GetMessage().utf8_string();
    s.style = box->GetMessageDialogStyle();
    shown.push_back(s);
    return (s.style & wxYES_NO) ? yes_no_answer : wxID_OK;
  }
  if (auto* files = dynamic_cast<wxFileDialogBase*>(dialog)) {
    s.message = files->GetMessage().utf8_string();
    s.wildcard = files->GetWildcard().utf8_string();
    s.multiple = files->HasFdFlag(wxFD_MULTIPLE);
  } else if (auto* folders = dynamic_cast<wxDirDialogBase*>(dialog)) {
    s.message = folders->GetMessage().utf8_string();
  } else {
    s.title = dialog->GetTitle().utf8_string();  // a dialog of our own
  }
  shown.push_back(s);
  return wxID_CANCEL;
}

void pump() {
  // Pending events run on both sides of the Yield, because native events handled in it can queue
  // further calls.
  wxTheApp->ProcessPendingEvents();
  wxTheApp->Yield(true);
  wxTheApp->ProcessPendingEvents();
}

bool pump_until(const std::function<bool()>& done, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    // done() is tested before the time, so a condition that already holds succeeds whatever the
    // limit.
    if (std::chrono::steady_clock::now() > end) return false;
    pump();
    // Leaves worker threads time to run.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

void click(wxWindow* button) {
  wxCommandEvent event(wxEVT_BUTTON, button->GetId());
  event.SetEventObject(button);
  button->ProcessWindowEvent(event);
}

std::vector<wxWindow*> windows_labelled(wxWindow* root, const std::string& text) {
  std::vector<wxWindow*> out;
  // The root itself counts too, and a parent comes before its children in the result.
  if (root->GetLabel().utf8_string() == text) out.push_back(root);
  for (wxWindow* child : root->GetChildren()) {
    auto below = windows_labelled(child, text);
    out.insert(out.end(), below.begin(), below.end());
  }
  return out;
}

wxWindow* window_labelled(wxWindow* root, const std::string& text) {
  auto found = windows_labelled(root, text);
  // Null for several matches as well as for none, so a caller cannot pick up the wrong one of two
  // equal labels.
  return found.size() == 1 ? found[0] : nullptr;
}

std::string cell(wxListCtrl* list, long row, int column) { return list->GetItemText(row, column).utf8_string(); }

wxColour pixel(const wxBitmap& bitmap, int x, int y) {
  // Converts the whole bitmap on each call, which suits single probes better than loops over an
  // image.
  const wxImage image = bitmap.ConvertToImage();
  return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

}  // namespace talvorin::test
