#pragma once
#include <stdexcept>
#include <string>

namespace velm {

// The one error type of the project. Its message is UTF-8 text meant for the user.
class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace velm
