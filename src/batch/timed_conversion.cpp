/*
 * Runs a conversion and turns whatever it returns or throws into a ConversionOutcome. Under a
 * limit, a detached thread and the waiting caller share a Slot, whose mutex decides which of them
 * comes first: the finished result or the abandonment. A process-wide counter follows the
 * abandoned threads until they end.
 */
#include "batch/timed_conversion.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "batch/run_texts.h"

namespace talvorin::batch {

namespace {

std::atomic<std::size_t> abandoned_running{0};

// Where a timed conversion leaves its outcome. Shared by the conversion thread and the
// wait; after an overrun only the conversion thread holds it.
struct Slot {
  std::mutex mutex;
  std::condition_variable done_changed;
  bool done = false;
  bool abandoned = false;
  ConversionOutcome outcome;
};

// Longest wait we hand to the clock: far beyond any limit, well inside its range.
constexpr std::chrono::milliseconds kLongestWait = std::chrono::hours(24 * 365 * 10);

// Multiplied as doubles because a huge limit could overflow an integer product. 30 seconds of 1000
// ms give 30000 ms; anything from 315,360,000,000 ms upwards becomes kLongestWait.
std::chrono::milliseconds wait_for_limit(long long limit_seconds, std::chrono::milliseconds second_length) {
  const double ms = static_cast<double>(limit_seconds) * static_cast<double>(second_length.count());
  if (ms >= static_cast<double>(kLongestWait.count())) return kLongestWait;
  return std::chrono::milliseconds(static_cast<long long>(ms));
}

}  // namespace

// Nothing may escape: an exception leaving the function of convert_within's thread would end the
// process through std::terminate.
ConversionOutcome convert_now(const Conversion& conversion) {
  try {
    return {conversion(), {}};
  } catch (const std::exception& e) {
    return {std::nullopt, e.what()};
  } catch (...) {
    return {std::nullopt, "Unknown error"};
  }
}

ConversionOutcome convert_within(Conversion conversion, long long limit_seconds,
                                 std::chrono::milliseconds second_length) {
  auto slot = std::make_shared<Slot>();
  try {
    // The conversion can outlive this call, so it must own or share everything it uses.
    std::thread([slot, conversion = std::move(conversion)] {
      ConversionOutcome outcome = convert_now(conversion);
      std::lock_guard lock(slot->mutex);
      slot->outcome = std::move(outcome);
      slot->done = true;
      // Read under the same lock that sets it, so each increment by the waiting side is matched by
      // one decrement here.
      if (slot->abandoned) --abandoned_running;
      slot->done_changed.notify_all();
    }).detach();
  } catch (const std::exception& e) {
    return {std::nullopt, e.what()};
  }

  std::unique_lock lock(slot->mutex);
  // The predicate covers a conversion that finished before the wait began as well as spurious
  // wake-ups.
  if (slot->done_changed.wait_for(lock, wait_for_limit(limit_seconds, second_length), [&] { return slot->done; }))
    return std::move(slot->outcome);
  slot->abandoned = true;
  ++abandoned_running;
  return {std::nullopt, texts::timeout_failure(limit_seconds)};
}

std::size_t abandoned_conversions_running() { return abandoned_running; }

}  // namespace talvorin::batch
