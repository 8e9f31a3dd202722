// The application object: builds and shows the main window, and ends the process
// without waiting for runs or abandoned conversions still under way.
#pragma once

#include <memory>

#include <wx/app.h>

namespace talvorin {
class PDFConverter;
}

namespace talvorin::app {

class App : public wxApp {
 public:
  bool OnInit() override;
  int OnExit() override;

 private:
  // Refuses a second start while another instance runs; every start passes for now.
  bool _run_single_instance_guard() { return true; }
  // Releases what the guard holds.
  void _release_single_instance_guard() {}

  // Still held after the window has gone only by a run or an abandoned conversion.
  std::weak_ptr<PDFConverter> converter_;
};

// Ends the process at once when a run or conversion thread still holds the engine,
// removing the outputs they had begun; returns when none does.
void end_now_if_conversions_remain(const std::weak_ptr<PDFConverter>& converter);

}  // namespace talvorin::app
