// The per-file time limit. A conversion runs on the run's worker thread while a
// watchdog thread keeps its deadline. When the conversion overruns, the watchdog's
// thread takes the run over (reports the overrun, goes on with the next file) and the
// old worker is abandoned: it is never joined, finishes its conversion in the
// background, learns it lost the run and ends without touching it, so a late result
// never reaches a row, a counter or another file. In the usual case nothing passes
// between threads per file: a thread per conversion, or handing each one to a
// waiting thread, costs more than converting a small file does.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>

namespace talvorin::batch {

class Watchdog {
 public:
  using Clock = std::chrono::steady_clock;
  using TakeOver = std::function<void()>;

  // A watchdog with its own thread; throws std::system_error when none can start.
  static std::shared_ptr<Watchdog> start();

  // Watches the conversion about to run on the calling thread. If it is still running
  // after wait, take_over runs on the watchdog's thread, which then is this watchdog's
  // last act: it watches nothing more.
  void arm(std::chrono::milliseconds wait, TakeOver take_over);
  // Called when the conversion has ended: true when it is still the caller's run;
  // false when the watchdog took the run over, and the caller must leave it alone.
  bool disarm();
  // Ends the thread once it is not taking over.
  void stop();

 private:
  Watchdog() = default;
  void watch();

  std::mutex mutex_;
  std::condition_variable changed_;
  bool armed_ = false;
  Clock::time_point deadline_;
  TakeOver take_over_;
  Clock::time_point sleeping_until_ = Clock::time_point::max();
  bool taken_over_ = false;
  bool stopped_ = false;
};

// The wait for a limit of limit_seconds seconds, each second_length long.
std::chrono::milliseconds wait_for_limit(long long limit_seconds, std::chrono::milliseconds second_length);

// Conversions abandoned for their time limit that are still running in this process.
std::size_t abandoned_conversions_running();

}  // namespace talvorin::batch
