#include "batch/watchdog.h"

#include <atomic>
#include <thread>

namespace talvorin::batch {

namespace {

std::atomic<std::size_t> abandoned_running{0};

// Longest wait we hand to the clock: far beyond any limit, well inside its range.
constexpr std::chrono::milliseconds kLongestWait = std::chrono::hours(24 * 365 * 10);

}  // namespace

std::shared_ptr<Watchdog> Watchdog::start() {
  std::shared_ptr<Watchdog> dog(new Watchdog());
  std::thread([dog] { dog->watch(); }).detach();
  return dog;
}

void Watchdog::arm(std::chrono::milliseconds wait, TakeOver take_over) {
  std::lock_guard lock(mutex_);
  armed_ = true;
  deadline_ = Clock::now() + wait;
  take_over_ = std::move(take_over);
  // Wake the thread only when it would sleep past the new deadline: with a steady
  // limit each deadline is later than the last, and the thread sleeps on.
  if (deadline_ < sleeping_until_) changed_.notify_one();
}

bool Watchdog::disarm() {
  std::lock_guard lock(mutex_);
  if (taken_over_) {
    --abandoned_running;
    return false;
  }
  armed_ = false;
  take_over_ = nullptr;
  return true;
}

void Watchdog::stop() {
  std::lock_guard lock(mutex_);
  stopped_ = true;
  changed_.notify_one();
}

void Watchdog::watch() {
  std::unique_lock lock(mutex_);
  while (!stopped_) {
    if (!armed_) {
      sleeping_until_ = Clock::time_point::max();
      changed_.wait(lock);
      continue;
    }
    sleeping_until_ = deadline_;
    changed_.wait_until(lock, sleeping_until_);
    if (stopped_ || !armed_ || Clock::now() < deadline_) continue;

    taken_over_ = true;
    armed_ = false;
    ++abandoned_running;
    TakeOver take_over = std::move(take_over_);
    take_over_ = nullptr;
    lock.unlock();
    take_over();
    return;
  }
}

std::chrono::milliseconds wait_for_limit(long long limit_seconds, std::chrono::milliseconds second_length) {
  const double ms = static_cast<double>(limit_seconds) * static_cast<double>(second_length.count());
  if (ms >= static_cast<double>(kLongestWait.count())) return kLongestWait;
  return std::chrono::milliseconds(static_cast<long long>(ms));
}

std::size_t abandoned_conversions_running() { return abandoned_running; }

}  // namespace talvorin::batch
