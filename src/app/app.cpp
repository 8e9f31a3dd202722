#include "app/app.h"

#include <cstdlib>
#include <filesystem>

#include <wx/dialog.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/snglinst.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

#include "app/instance_channel.h"
#include "app/main_frame.h"
#include "app/open_paths.h"
#include "converter/backend_registry.h"
#include "converter/output_naming.h"

namespace talvorin::app {

namespace {

// How long a refused start waits for the running instance to take its files.
constexpr std::chrono::seconds kHandOverPatience{5};

std::string temp_dir() { return wxFileName::GetTempDir().utf8_string(); }

std::string socket_path() {
  return instance_socket_path(private_runtime_dir(std::getenv("XDG_RUNTIME_DIR"), temp_dir()));
}

bool belongs_to(wxWindow* window, wxWindow* owner) {
  while (window && window != owner) window = window->GetParent();
  return window == owner;
}

}  // namespace

// The modal dialogs open now, oldest first. The toolkit's own (message boxes, file
// choosers) are not among the top-level windows it lists.
class OpenModalDialogs : public wxModalDialogHook {
 public:
  OpenModalDialogs() { Register(); }
  std::vector<wxWeakRef<wxDialog>> dialogs;

 protected:
  int Enter(wxDialog* dialog) override {
    dialogs.emplace_back(dialog);
    return wxID_NONE;
  }
  void Exit(wxDialog* dialog) override {
    std::erase_if(dialogs, [dialog](const wxWeakRef<wxDialog>& open) { return !open || open.get() == dialog; });
  }
};

// Dialogs open over the window go back in front of it, the modal ones last, or a modal
// one would hide behind it and the window would seem to hang.
void App::_raise_dialogs_of(wxWindow* frame) {
  for (wxWindow* window : wxTopLevelWindows)
    if (window != frame && window->IsShown() && belongs_to(window, frame)) window->Raise();
  // A message box shown modally does not count as shown.
  for (wxDialog* dialog : _modal_dialogs->dialogs)
    if (dialog && dialog->GetHandle()) dialog->Raise();
}

App::App() = default;
App::~App() = default;

bool App::OnInit() {
  // The back-ends load once, before anything else; whether pdf-pages loaded decides
  // from here on whether runs can split and combine.
  BackendRegistry::process();
  // Every argument is a file or folder to add; the base class's option parsing is skipped.
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(argv[i].utf8_string());
  _file_arguments = absolute_paths(arguments);

  if (!_run_single_instance_guard()) {
    refused_start_status = bring_existing_to_front() ? 0 : 1;
    return false;
  }
  _listen_for_later_starts();
  _modal_dialogs = std::make_unique<OpenModalDialogs>();
  auto* frame = new MainFrame();
  converter_ = frame->converter;
  frame->Show();
  if (!_file_arguments.empty()) frame->CallAfter([frame, paths = _file_arguments] { open_paths(*frame, paths); });
  return true;
}

int App::OnExit() {
  _release_single_instance_guard();
  end_now_if_conversions_remain(converter_);
  return wxApp::OnExit();
}

bool App::_run_single_instance_guard() {
  {
    wxLogNull quiet;  // a checker that cannot be made is no news for the user
    auto checker = std::make_unique<wxSingleInstanceChecker>();
    if (checker->Create(kSingleInstanceName)) {
      _single_checker = std::move(checker);
      return !_single_checker->IsAnotherRunning();
    }
  }
  if (!check_and_create_lock()) return false;
  _lock_file.release_at_exit();
  return true;
}

void App::_release_single_instance_guard() {
  _later_starts.reset();
  _modal_dialogs.reset();
  _single_checker.reset();
  cleanup_lock_file();
}

bool App::check_and_create_lock() {
  return _lock_file.check_and_create(temp_dir()) == InstanceLock::Answer::MayStart;
}

void App::cleanup_lock_file() { _lock_file.release(); }

bool App::bring_existing_to_front() {
  return send_to_running_instance(socket_path(), _file_arguments, kHandOverPatience);
}

void App::_listen_for_later_starts() {
  // The receiver runs on the server's thread; the window is reached on the GUI thread.
  _later_starts = InstanceServer::start(socket_path(), [this](std::vector<std::string> paths) {
    CallAfter([this, paths = std::move(paths)] { _show_and_open(paths); });
  });
}

MainFrame* App::find_existing_instance() {
  auto* frame = dynamic_cast<MainFrame*>(wxWindow::FindWindowByName(kMainWindowTitle));
  return frame && !frame->IsBeingDeleted() ? frame : nullptr;
}

void App::_show_and_open(const std::vector<std::string>& paths) {
  MainFrame* frame = find_existing_instance();
  if (!frame) return;
  frame->Show();
  frame->Iconize(false);
  frame->Restore();
  frame->Raise();
  frame->SetFocus();
  _raise_dialogs_of(frame);
  if (!paths.empty()) open_paths(*frame, paths);
}

void end_now_if_conversions_remain(const std::weak_ptr<PDFConverter>& converter) {
  if (!converter.expired()) end_process_now(0);
}

std::vector<std::string> absolute_paths(const std::vector<std::string>& arguments) {
  std::vector<std::string> out;
  for (const std::string& argument : arguments) {
    if (argument.empty()) continue;
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(argument, ec);
    out.push_back(ec ? argument : absolute.lexically_normal().string());
  }
  return out;
}

}  // namespace talvorin::app
