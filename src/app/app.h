// The application object: the single-instance guard, then the main window; at the end
// it releases the guard and ends the process without waiting for runs or abandoned
// conversions still under way.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/app.h>

#include "app/instance_lock.h"

class wxSingleInstanceChecker;

namespace talvorin {
class PDFConverter;
}

namespace talvorin::app {

class InstanceServer;
class MainFrame;
class OpenModalDialogs;

inline constexpr const char* kSingleInstanceName = "TALVORIN_SingleInstance";

class App : public wxApp {
 public:
  App();
  ~App() override;

  bool OnInit() override;
  int OnExit() override;

  // The fallback guard: true when this start may go on.
  bool check_and_create_lock();
  // Hands this start's files to the running instance, which shows its window; true
  // once that instance has them.
  bool bring_existing_to_front();
  // This process's main window, when it has one.
  static MainFrame* find_existing_instance();
  void cleanup_lock_file();

  // What the process ends with when the guard refused the start: 0 when the running
  // instance took its files, 1 when it could not be reached.
  static inline std::optional<int> refused_start_status;

 private:
  bool _run_single_instance_guard();
  void _release_single_instance_guard();
  // Where later starts hand over their files.
  void _listen_for_later_starts();
  void _show_and_open(const std::vector<std::string>& paths);
  void _raise_dialogs_of(wxWindow* frame);

  std::unique_ptr<wxSingleInstanceChecker> _single_checker;
  InstanceLock _lock_file;  // holds the fallback lock file and its path
  std::unique_ptr<InstanceServer> _later_starts;
  std::unique_ptr<OpenModalDialogs> _modal_dialogs;
  // The files named on the command line, as absolute paths.
  std::vector<std::string> _file_arguments;

  // Still held after the window has gone only by a run or an abandoned conversion.
  std::weak_ptr<PDFConverter> converter_;
};

// Ends the process at once when a run or conversion thread still holds the engine,
// removing the outputs they had begun; returns when none does.
void end_now_if_conversions_remain(const std::weak_ptr<PDFConverter>& converter);

// Command-line paths made absolute against the working folder, so that they mean the
// same in another process.
std::vector<std::string> absolute_paths(const std::vector<std::string>& arguments);

}  // namespace talvorin::app
