/*
 * Prints a run's outcomes on one stream, and message blocks and a progress bar on another. Public
 * methods that touch the state or the streams take mutex_; the private helpers expect it to be
 * held and must not lock it again, as it is not recursive. Each print erases the bar, writes,
 * flushes and draws the bar again, because both streams may reach the same terminal. Outcomes of
 * inputs pass through print_outcome, which advances the bar, until enable_start ends the drawing.
 */
#include "cli/terminal_view.h"

#include "converter/file_names.h"
#include "converter/messages.h"

namespace talvorin::cli {

namespace {

// {"a", "b"} with ", " gives "a, b"; an empty list gives an empty string.
std::string joined(const std::vector<std::string>& names, const std::string& separator) {
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : separator) + n;
  return out;
}

}  // namespace

TerminalView::TerminalView(std::size_t total, std::FILE* out, std::FILE* err, bool progress_bar,
                           PageCounter json_pages)
    : total_(total), out_(out), err_(err), progress_bar_(progress_bar), json_pages_(std::move(json_pages)) {}

void TerminalView::update_file_status(const std::string& path, const std::string& status) {
  constexpr std::size_t kLongestName = 40;  // keeps the bar on one line of a terminal
  std::lock_guard lock(mutex_);
  std::string name = file_name_of(path);
  // A name of 50 bytes becomes its first 37 and "...", 40 in all.
  if (name.size() > kLongestName) name = name.substr(0, kLongestName - 3) + "...";
  // Kept in a member so that the redraw after a printed line or block still shows it.
  row_ = name + ": " + status;
  draw_progress();
}

// The status bar repeats what the rows and the notice say.
void TerminalView::update_status_bar(const std::string&, const std::string&) {}
void TerminalView::update_status_bar_with_list_count(const std::string&) {}

// The run's end: the bar stays as a full last line, and later blocks print below it.
void TerminalView::enable_start() {
  // The last drawing must come before run_ended_ is set, since draw_progress does nothing after
  // that. Resetting bar_shown_ keeps a later clear_progress from erasing the line below the
  // finished bar.
  std::lock_guard lock(mutex_);
  if (bar_shown_) {
    row_.clear();
    draw_progress();
    std::fputc('\n', err_);
    bar_shown_ = false;
  }
  run_ended_ = true;
}

void TerminalView::show_box(const batch::Box& box) {
  std::lock_guard lock(mutex_);
  print_block(box.title, box.text);
}

void TerminalView::show_system_library_error(const std::string& file_name, const std::string& message) {
  std::lock_guard lock(mutex_);
  print_block("System Library Required", "Error converting " + file_name + ":\n\n" + message +
                                             "\n\nThis error occurs because system libraries (GTK+ or Cairo) are "
                                             "missing.");
}

// The packages appear twice: with commas for reading, and with spaces as arguments of the install
// command.
void TerminalView::show_install_dialog(const std::string& file_name, const std::vector<std::string>& packages,
                                       const std::string& message) {
  std::lock_guard lock(mutex_);
  print_block("Missing Libraries", "Error converting " + file_name + ":\n\n" + message +
                                       "\n\nMissing libraries: " + joined(packages, ", ") +
                                       "\nInstall them with: " + std::string(messages::kInstallCommand) + " " +
                                       joined(packages, " "));
}

// The page count is taken with the lock held, so other updates wait until the PDF has been read.
void TerminalView::file_converted(const std::string& path, const std::string& output, double seconds) {
  std::lock_guard lock(mutex_);
  if (json_pages_)
    print_outcome(json_line({path, output, "", seconds, json_pages_(output)}));
  else
    print_outcome("OK " + path + " -> " + output + "\n");
}

void TerminalView::file_failed(const std::string& path, const std::string& message, double seconds) {
  std::lock_guard lock(mutex_);
  // Any failure makes all_converted false for good; the input still counts as finished on the bar.
  ++failed_;
  if (json_pages_)
    print_outcome(json_line({path, std::nullopt, message, seconds, std::nullopt}));
  else
    print_outcome("ERROR " + path + ": " + message + "\n");
}

// In JSON lines one object still stands for the input: its first page file, and the
// number of page files.
void TerminalView::file_split(const std::string& path, const std::vector<std::string>& pages, double seconds) {
  std::lock_guard lock(mutex_);
  if (json_pages_) {
    // Needs at least one page file, as front() of an empty vector is undefined. Three page files
    // give "pages": 3.
    print_outcome(json_line({path, pages.front(), "", seconds, static_cast<int>(pages.size())}));
    return;
  }
  std::string lines;
  for (const std::string& page : pages) lines += "OK " + path + " -> " + page + "\n";
  // All lines go out in one call, so a split input counts once on the bar and its lines stay
  // together.
  print_outcome(lines);
}

// Not an input's outcome: the bar stays as it is.
void TerminalView::files_combined(const std::string& combined) {
  // Writes directly instead of through print_outcome, which would count the combined file as one
  // more input and push finished_ past total_.
  std::lock_guard lock(mutex_);
  clear_progress();
  const std::string line = json_pages_ ? json_combined_line({combined, json_pages_(combined)})
                                       : "COMBINED " + combined + "\n";
  std::fputs(line.c_str(), out_);
  std::fflush(out_);
  draw_progress();
}

// The box has said why; JSON lines say it on standard output too.
void TerminalView::combine_failed(const std::string& message) {
  std::lock_guard lock(mutex_);
  // Set before the early return, so that the exit status shows the failure in text mode too.
  combine_failed_ = true;
  if (!json_pages_) return;
  clear_progress();
  std::fputs(json_combined_line({std::nullopt, std::nullopt, message}).c_str(), out_);
  std::fflush(out_);
  draw_progress();
}

// Call it exactly once per input, with the lock held: finished_ counts the calls.
void TerminalView::print_outcome(const std::string& lines) {
  ++finished_;
  clear_progress();  // the bar and the lines may share one terminal
  std::fputs(lines.c_str(), out_);
  // Flushed before the bar returns; otherwise buffered lines could reach the terminal after it and
  // land on its row.
  std::fflush(out_);
  draw_progress();
}

bool TerminalView::all_converted() const {
  std::lock_guard lock(mutex_);
  return failed_ == 0 && !combine_failed_;
}

void TerminalView::print_block(const std::string& title, const std::string& text) {
  clear_progress();
  std::fprintf(err_, "[%s] %s\n", title.c_str(), text.c_str());
  std::fflush(err_);
  draw_progress();
}

void TerminalView::draw_progress() {
  // The total_ test also guards the division below.
  if (!progress_bar_ || run_ended_ || total_ == 0) return;
  constexpr std::size_t kWidth = 30;
  // Multiplied first, as finished_ / total_ alone would be 0 until the end: 3 of 8 gives 90 / 8 =
  // 11 marks and 19 blanks. finished_ must not exceed total_, or kWidth - filled wraps around.
  const std::size_t filled = kWidth * finished_ / total_;
  // "\r" goes back to the line's start, and "\033[K" erases what a longer earlier row left behind.
  std::fprintf(err_, "\r[%s%s] %zu/%zu %s\033[K", std::string(filled, '#').c_str(),
               std::string(kWidth - filled, ' ').c_str(), finished_, total_, row_.c_str());
  std::fflush(err_);
  bar_shown_ = true;
}

void TerminalView::clear_progress() {
  // Without a bar nothing is written, so a redirected error stream gets no escape codes.
  if (!bar_shown_) return;
  std::fputs("\r\033[K", err_);
  bar_shown_ = false;
}

}  // namespace talvorin::cli
