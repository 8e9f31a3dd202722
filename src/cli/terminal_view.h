// The run as a terminal shows it. Standard output carries one line per file written
// or input failed, in the inputs' order, and nothing else: "OK <input> -> <output>"
// (a line for each page file of a split input), "ERROR <input>: <message>", and after
// a combine "COMBINED <output>"; or with JSON lines one object per input and one for
// the combined file (json_lines.h). Standard error
// carries what a window would show in boxes and dialogs, as "[Title] text" blocks, and,
// when it is a terminal, a progress bar with each row's status.
#pragma once

#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>

#include "batch/run_view.h"
#include "cli/json_lines.h"

namespace talvorin::cli {

class TerminalView : public batch::RunView {
 public:
  // With a page counter, standard output carries JSON lines.
  TerminalView(std::size_t total, std::FILE* out, std::FILE* err, bool progress_bar, PageCounter json_pages = {});

  void update_file_status(const std::string& path, const std::string& status) override;
  void update_status_bar(const std::string& message, const std::string& file_count) override;
  void update_status_bar_with_list_count(const std::string& message) override;
  void enable_start() override;
  void show_box(const batch::Box& box) override;
  void show_system_library_error(const std::string& file_name, const std::string& message) override;
  void show_install_dialog(const std::string& file_name, const std::vector<std::string>& packages,
                           const std::string& message) override;
  void file_converted(const std::string& path, const std::string& output, double seconds) override;
  void file_failed(const std::string& path, const std::string& message, double seconds) override;
  void file_split(const std::string& path, const std::vector<std::string>& pages, double seconds) override;
  void files_combined(const std::string& combined) override;
  void combine_failed(const std::string& message) override;

  // Every input converted, and combined when the run was to combine them.
  bool all_converted() const;

 private:
  void print_block(const std::string& title, const std::string& text);
  void print_outcome(const std::string& lines);  // a file's lines on standard output
  void draw_progress();
  void clear_progress();

  mutable std::mutex mutex_;
  const std::size_t total_;
  std::FILE* const out_;
  std::FILE* const err_;
  const bool progress_bar_;
  const PageCounter json_pages_;
  std::size_t finished_ = 0;
  std::size_t failed_ = 0;
  bool combine_failed_ = false;
  std::string row_;  // the current row's name and status, beside the bar
  bool bar_shown_ = false;
  bool run_ended_ = false;
};

}  // namespace talvorin::cli
