#include "app/app.h"

#include <cstdio>
#include <unistd.h>

#include "app/main_frame.h"
#include "converter/output_naming.h"

namespace talvorin::app {

bool App::OnInit() {
  // The application takes no command-line arguments, so the base class's parsing is skipped.
  if (!_run_single_instance_guard()) return false;
  auto* frame = new MainFrame();
  converter_ = frame->converter;
  frame->Show();
  return true;
}

int App::OnExit() {
  _release_single_instance_guard();
  end_now_if_conversions_remain(converter_);
  return wxApp::OnExit();
}

void end_now_if_conversions_remain(const std::weak_ptr<PDFConverter>& converter) {
  if (converter.expired()) return;
  // Detached threads must not meet static destructors, and nothing waits for them.
  // What they were writing goes, so no empty file stays under a final name.
  remove_unfinished_outputs();
  std::fflush(nullptr);
  _exit(0);
}

}  // namespace talvorin::app
