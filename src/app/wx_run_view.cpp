/*
 * Carries a run's reports to the main window's GUI thread. Each report becomes a lambda given to
 * post, which queues it on the window and looks the window up again when it runs. After detach,
 * new reports are dropped and queued ones do nothing.
 */
#include "app/wx_run_view.h"

#include <wx/button.h>

#include "app/main_frame.h"
#include "app/output_panel.h"
#include "batch/run_texts.h"
#include "ui/message_boxes.h"

namespace talvorin::app {

void WxRunView::detach() {
  // Waits for a post that is still using frame_, so none touches the window once this returns.
  std::lock_guard lock(mutex_);
  frame_ = nullptr;
}

MainFrame* WxRunView::attached_frame() {
  std::lock_guard lock(mutex_);
  return frame_;
}

void WxRunView::post(std::function<void(MainFrame&)> call) {
  std::lock_guard lock(mutex_);
  if (!frame_) return;
  // self keeps the view alive until the call has run. The call runs with mutex_ released, so it
  // may itself post or detach without deadlock.
  frame_->CallAfter([self = shared_from_this(), call = std::move(call)] {
    MainFrame* frame = self->attached_frame();
    if (frame) call(*frame);
  });
}

void WxRunView::update_file_status(const std::string& path, const std::string& status) {
  // [=] copies the strings, since the caller's may be gone when the call runs.
  post([=](MainFrame& f) { f.file_panel->update_file_status(path, status); });
}

void WxRunView::update_status_bar(const std::string& message, const std::string& file_count) {
  post([=](MainFrame& f) { f.update_status_bar(message, file_count); });
}

void WxRunView::update_status_bar_with_list_count(const std::string& message) {
  post([=](MainFrame& f) {
    f.update_status_bar(message, batch::texts::files_in_list(f.file_panel->file_list().size()));
  });
}

void WxRunView::enable_start() {
  post([](MainFrame& f) {
    f.output_panel->start_btn->Enable();
    f.output_panel->start_btn->SetLabel(wxString::FromUTF8(kStartLabel));
  });
}

void WxRunView::show_box(const Box& box) {
  post([=](MainFrame& f) { ui::show_box(&f, box); });
}

void WxRunView::show_system_library_error(const std::string& file_name, const std::string& message) {
  post([=](MainFrame& f) { f.show_system_library_error(file_name, message); });
}

void WxRunView::show_install_dialog(const std::string& file_name, const std::vector<std::string>& packages,
                                    const std::string& message) {
  post([=](MainFrame& f) { f.show_install_dialog(file_name, packages, message); });
}

}  // namespace talvorin::app
