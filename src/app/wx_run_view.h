// The run's reports on the main window. Each call is queued to the GUI thread in the
// order made; once the window is gone, calls are dropped.
#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "batch/run_view.h"

namespace talvorin::app {

class MainFrame;

class WxRunView : public batch::RunView, public std::enable_shared_from_this<WxRunView> {
 public:
  explicit WxRunView(MainFrame* frame) : frame_(frame) {}

  // The window is closing or being destroyed: nothing more reaches it, also not what
  // is queued already (GUI thread).
  void detach();

  void update_file_status(const std::string& path, const std::string& status) override;
  void update_status_bar(const std::string& message, const std::string& file_count) override;
  void update_status_bar_with_list_count(const std::string& message) override;
  void enable_start() override;
  void show_box(const Box& box) override;
  void show_system_library_error(const std::string& file_name, const std::string& message) override;
  void show_install_dialog(const std::string& file_name, const std::vector<std::string>& packages,
                           const std::string& message) override;

  // Queues call on the window's own event queue. The window detaches the view before
  // its queue is discarded, and a queued call looks again when it runs, so it never
  // reaches a window that is gone or going.
  void post(std::function<void(MainFrame&)> call);

 private:
  MainFrame* attached_frame();

  std::mutex mutex_;
  MainFrame* frame_;
};

}  // namespace talvorin::app
