// The fallback single-instance lock, for when the toolkit's checker cannot be used: a
// file "talvorin_single_instance.lock" in the temporary folder holding the owner's
// process id. No wx here, so every rule is tested without a display.
//
// The file is made with O_CREAT | O_EXCL | O_NOFOLLOW and mode 0600 and is read with
// O_NOFOLLOW, so a link planted at its path is never followed, read or written through;
// a stale file is deleted only while it is still the file that was read, so two starts
// racing to take it over cannot both win.
#pragma once

#include <sys/types.h>

#include <string>

namespace talvorin::app {

class InstanceLock {
 public:
  static constexpr const char* kFileName = "talvorin_single_instance.lock";

  enum class Answer { MayStart, AnotherInstance };

  InstanceLock() = default;
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // Takes the lock in temp_dir, or takes it over from an owner that is gone. MayStart
  // also when no lock file could be made for a reason other than an existing one.
  Answer check_and_create(const std::string& temp_dir);

  // Closes the file and deletes it while this process owns it; otherwise nothing.
  void release();
  // Has release() run at process exit too (one lock per process).
  void release_at_exit();

  bool owned() const { return fd_ >= 0; }
  // The lock file's path once check_and_create has run; empty before.
  const std::string& path() const { return path_; }

 private:
  bool create();
  bool replace_stale(dev_t device, ino_t inode);

  std::string path_;
  int fd_ = -1;
};

// Whether a process with this id exists, also one of another user.
bool process_exists(pid_t pid);

}  // namespace talvorin::app
