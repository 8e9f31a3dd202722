// A run view that writes down every call, one line each, in the order made.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "batch/run_view.h"

namespace talvorin::test {

// The format of the lines is a contract with the tests that compare them, so changing a word here
// changes their expected text. Calls may come from several threads, which is why add and lines
// share one lock.
class RecordingView : public batch::RunView {
 public:
  void update_file_status(const std::string& path, const std::string& status) override {
    add("row " + path + " = " + status);
  }
  void update_status_bar(const std::string& message, const std::string& file_count) override {
    add("bar " + message + " | " + file_count);
  }
  void update_status_bar_with_list_count(const std::string& message) override { add("bar " + message + " | list"); }
  void enable_start() override { add("enable start"); }
  void show_box(const batch::Box& box) override {
    // Indexed by the numeric value of the box's icon, so the order must follow the enumeration; a
    // new icon needs an entry here or the read runs past the array.
    static const char* icons[] = {"information", "warning", "error", "question"};
    add("box " + box.title + " (" + icons[static_cast<int>(box.icon)] + "): " + box.text);
  }
  void show_system_library_error(const std::string& file_name, const std::string& message) override {
    add("system library " + file_name + ": " + message);
  }
  void show_install_dialog(const std::string& file_name, const std::vector<std::string>& packages,
                           const std::string& message) override {
    std::string names;
    for (const auto& p : packages) names += (names.empty() ? "" : ",") + p;
    add("install " + file_name + " [" + names + "]: " + message);
  }
  // The last argument is left out of the line, so expected lines do not depend on its value.
  void file_converted(const std::string& path, const std::string& output, double) override {
    add("converted " + path + " -> " + output);
  }
  void file_failed(const std::string& path, const std::string& message, double) override {
    add("failed " + path + ": " + message);
  }

  void file_split(const std::string& path, const std::vector<std::string>& pages, double) override {
    add("split " + path + " -> " + std::to_string(pages.size()) + " pages");
  }
  void files_combined(const std::string& combined) override { add("combined -> " + combined); }
  void combine_failed(const std::string& message) override { add("combine failed: " + message); }

  // Returns a copy made under the lock, so a test can go through it while further calls are still
  // being added.
  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  // Takes the finished line by value and moves it in; text is built before the lock is taken,
  // which keeps the locked part short.
  void add(std::string line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
  }

  // Mutable because the const method lines also has to lock it.
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace talvorin::test
