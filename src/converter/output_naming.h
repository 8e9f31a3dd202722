// Output names: which names may serve, the file-name pattern, the free name beside
// existing files, and the reservation that keeps two conversions from ever writing one
// file, and a run from replacing its own outputs.
#pragma once

#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace talvorin {

// Outputs stay inside the output folder. The settings that name outputs are checked
// here, and every writer of an output name asks before it writes.

// Why value cannot serve as `key` ("filename_pattern", "combined_file" or
// "subfolder_name"); empty when it can. The pattern and the combined file name are file
// names, never paths; the subfolder is a relative folder with no ".." in it (empty: no
// subfolder). Other keys are never refused here.
std::string unsafe_output_setting(std::string_view key, std::string_view value);

// Why name cannot be the name of a file in the output folder (an expanded pattern, a
// page file, the combined file); empty when it can: no "/", no NUL, not "." or "..".
std::string unsafe_output_file_name(std::string_view name);

// Fills "{original_name}", "{timestamp}" and "{date}" in pattern and makes sure the
// result ends with ".pdf" (compared with case).
std::string expand_filename_pattern(const std::string& pattern, const std::string& original_name,
                                    std::time_t now);

class OutputReservation;

// The outputs one run has written. A later conversion of the same run never replaces
// one of them, whatever overwrite says: it takes the next numbered name. Outputs of
// earlier runs are replaced as overwrite says.
class RunOutputs {
 public:
  bool wrote(const std::string& path) const;

 private:
  friend class OutputReservation;
  void add(const std::string& path);

  mutable std::mutex mutex_;
  std::set<std::string> written_;
};

// One conversion's hold on the output it is to write, within its run. The run withdraws
// a conversion it abandons (its time limit passed): from then on that conversion commits
// nothing, and the name it held is free again at once.
class OutputClaim {
 public:
  explicit OutputClaim(std::shared_ptr<RunOutputs> run = std::make_shared<RunOutputs>());
  OutputClaim(const OutputClaim&) = delete;
  OutputClaim& operator=(const OutputClaim&) = delete;

  // Withdraws the conversion. When it had committed its output already (it ended just
  // as it was abandoned), the path it wrote.
  std::optional<std::string> withdraw();

 private:
  friend class OutputReservation;

  std::mutex mutex_;
  bool withdrawn_ = false;
  std::optional<std::string> committed_;
  OutputReservation* reservation_ = nullptr;
  const std::shared_ptr<RunOutputs> run_;
};

// An output path chosen and held for one conversion. The converter writes to
// staging_path(), a fresh file with a short hidden name in the same folder; commit()
// moves it to the final path in one rename. The name is held in this process until
// then, so no other conversion chooses it; a free name is taken only while it is still
// free (a file another program put there meanwhile stays, and the next free name
// serves). No empty placeholder marks the name: ext4 flushes a file renamed over
// another at once, which made writing many small files (page files) several times
// slower. Destroyed uncommitted, the reservation removes its staging file: a
// failed conversion leaves nothing under the final name. Split and combine write their
// files through it too, so their names meet the same rules.
class OutputReservation {
 public:
  // Picks the name in folder: file_name itself, or "{base}_{n}.pdf" with n = 1, 2, ...
  // when a file is in the way and overwrite is false. With overwrite, an existing file
  // is replaced at commit, but never the input itself, a name another conversion holds,
  // or an output the claim's run has written. Throws ConversionError for a name that is
  // not a file name or too long for the folder's file system, when the folder cannot
  // take a file, or when the claim was withdrawn.
  OutputReservation(const std::string& folder, const std::string& file_name, bool overwrite,
                    const std::string& input_path, OutputClaim* claim = nullptr);
  ~OutputReservation();
  OutputReservation(const OutputReservation&) = delete;
  OutputReservation& operator=(const OutputReservation&) = delete;

  const std::string& final_path() const { return final_path_; }
  const std::string& staging_path() const { return staging_path_; }
  // Throws ConversionError when the rename fails or the claim was withdrawn.
  void commit();

 private:
  friend void remove_unfinished_outputs();
  friend class OutputClaim;
  // Sets final_path_ to the first free name (under the lock of live reservations).
  void pick_name();
  bool choose(const std::string& candidate);
  void remove_unfinished();
  void release_name();

  OutputClaim* const claim_;
  const std::string folder_, file_name_, input_path_;
  const bool overwrite_;
  std::string final_path_;
  std::string staging_path_;
  bool withdrawn_ = false;
};

// Removes the staging file of every conversion still under way, whose commit then
// fails. For a process about to exit while an abandoned conversion runs on: it must
// leave no file behind.
void remove_unfinished_outputs();

// Ends the process at once, its unfinished outputs removed and its output flushed:
// detached conversions must not meet static destructors, and nothing waits for them.
// The handlers registered with at_quick_exit run (the back-ends end their child
// programs and remove their folders there).
// The first caller ends the process; a later one waits for that end.
[[noreturn]] void end_process_now(int status);
// True once end_process_now was called: the process is on its way out.
bool process_ending();

// Ctrl-C, a closed terminal or a kill (SIGINT, SIGHUP, SIGTERM) end the process
// through end_process_now with status 128 + the signal. Call it before any thread
// starts: every thread started later leaves these signals to the one waiting for them.
void end_process_on_signals();

}  // namespace talvorin
