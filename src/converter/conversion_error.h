// The one failure type of the engine: a message for the user, no code.
#pragma once

#include <stdexcept>
#include <string>

namespace talvorin {

class ConversionError : public std::runtime_error {
 public:
  explicit ConversionError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace talvorin
