// What a batch run tells the user. The run calls these on its worker thread; a
// window implementation posts each call to the GUI thread in the order made and
// drops it when its window is gone. Tests and the CLI implement them directly.
#pragma once

#include <string>
#include <vector>

namespace talvorin::batch {

enum class Icon { Information, Warning, Error, Question };

// A modal message box with one OK button.
struct Box {
  std::string title;
  std::string text;
  Icon icon = Icon::Information;
};

class RunView {
 public:
  virtual ~RunView() = default;

  // The Status cell of the first listed file with this path; nothing when none has it.
  virtual void update_file_status(const std::string& path, const std::string& status) = 0;
  // Field 0 and, when file_count is not empty, field 1 of the status bar.
  virtual void update_status_bar(const std::string& message, const std::string& file_count) = 0;
  // Field 0 as given, field 1 "{n} files in list" with n the entries the list holds
  // when the call is shown.
  virtual void update_status_bar_with_list_count(const std::string& message) = 0;
  // The start button enabled again, labelled "▶ START CONVERSION".
  virtual void enable_start() = 0;
  virtual void show_box(const Box& box) = 0;
  virtual void show_system_library_error(const std::string& file_name, const std::string& message) = 0;
  virtual void show_install_dialog(const std::string& file_name, const std::vector<std::string>& packages,
                                   const std::string& message) = 0;

  // The outcome of one file beyond its row: the PDF written, or the failure's message,
  // and the seconds its conversion took. For views that report each file (the CLI); a
  // window has nothing more to show.
  virtual void file_converted(const std::string& /*path*/, const std::string& /*output*/, double /*seconds*/) {}
  virtual void file_failed(const std::string& /*path*/, const std::string& /*message*/, double /*seconds*/) {}
  // A converted file split into page files, in page order; they replace its PDF.
  virtual void file_split(const std::string& /*path*/, const std::vector<std::string>& /*pages*/,
                          double /*seconds*/) {}
  // The run's PDFs combined into one file, which replaces them; or the combine failed
  // and they stay.
  virtual void files_combined(const std::string& /*combined*/) {}
  virtual void combine_failed(const std::string& /*message*/) {}
};

}  // namespace talvorin::batch
