#include "app/app.h"

#include "app/main_frame.h"
#include "converter/backend_registry.h"
#include "converter/output_naming.h"

namespace talvorin::app {

bool App::OnInit() {
  // The back-ends load once, before anything else; whether pdf-pages loaded decides
  // from here on whether runs can split and combine.
  BackendRegistry::process();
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
  if (!converter.expired()) end_process_now(0);
}

}  // namespace talvorin::app
