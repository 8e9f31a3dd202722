// One file's conversion, with or without a time limit. Under a limit the conversion
// runs on a thread of its own; when it overruns it is abandoned, never joined, and goes
// on in the background. Its result then lands in a slot that only that thread still
// holds, so it can never reach the run.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace talvorin::batch {

// The PDF written, or the failure's message.
struct ConversionOutcome {
  std::optional<std::string> output;
  std::string failure;
};

// Converts one file and returns the PDF's path; throws with the message for the user.
using Conversion = std::function<std::string()>;

// Runs the conversion on the calling thread.
ConversionOutcome convert_now(const Conversion& conversion);

// Runs the conversion on a new thread and waits at most limit_seconds (at least 1)
// seconds of second_length each; then the file fails with the timeout message.
ConversionOutcome convert_within(Conversion conversion, long long limit_seconds,
                                 std::chrono::milliseconds second_length = std::chrono::seconds(1));

// Conversions abandoned for their time limit that are still running in this process.
std::size_t abandoned_conversions_running();

}  // namespace talvorin::batch
