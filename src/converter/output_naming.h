// Output names: the file-name pattern, the free name beside existing files, and the
// reservation that keeps two conversions from ever writing one file.
#pragma once

#include <ctime>
#include <string>

namespace talvorin {

// Fills "{original_name}", "{timestamp}" and "{date}" in pattern and makes sure the
// result ends with ".pdf" (compared with case).
std::string expand_filename_pattern(const std::string& pattern, const std::string& original_name,
                                    std::time_t now);

// An output path chosen and held for one conversion. The converter writes to
// staging_path(), a fresh file in the same folder; commit() moves it over the final
// path in one rename. Until then the final name holds an empty placeholder (when the
// name was free), so no other conversion can choose it. Destroyed uncommitted, the
// reservation removes its placeholder and staging file: a failed conversion leaves
// nothing under the final name.
class OutputReservation {
 public:
  // Picks the name in folder: file_name itself, or "{base}_{n}.pdf" with n = 1, 2, ...
  // when a file is in the way and overwrite is false. With overwrite, an existing file
  // is replaced at commit, but never the input itself. Throws ConversionError when
  // the folder cannot take a file.
  OutputReservation(const std::string& folder, const std::string& file_name, bool overwrite,
                    const std::string& input_path);
  ~OutputReservation();
  OutputReservation(const OutputReservation&) = delete;
  OutputReservation& operator=(const OutputReservation&) = delete;

  const std::string& final_path() const { return final_path_; }
  const std::string& staging_path() const { return staging_path_; }
  void commit();

 private:
  friend void remove_unfinished_outputs();
  void remove_unfinished();

  std::string final_path_;
  std::string staging_path_;
  bool placeholder_ = false;
};

// Removes the placeholder and staging file of every conversion still under way, whose
// commit then fails. For a process about to exit while an abandoned conversion runs
// on: it must not leave an empty file under a final name.
void remove_unfinished_outputs();

// Ends the process at once, its unfinished outputs removed and its output flushed:
// detached conversions must not meet static destructors, and nothing waits for them.
// The handlers registered with at_quick_exit run (the back-ends end their child
// programs and remove their folders there).
[[noreturn]] void end_process_now(int status);

}  // namespace talvorin
