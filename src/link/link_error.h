#pragma once
// The errors the link raises: their messages are shown to the user as is.

#include <stdexcept>
#include <string>

namespace vortaboot::link {

class LinkError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The port's device went away under the open port (an adapter unplugged):
// no attempt can reach the device until the port is opened again, so the
// command fails at once. Jobs catch it to say what was done and what next.
class LineLost : public LinkError {
 public:
  LineLost(int comNumber, const std::string& message) : LinkError(message), comNumber_(comNumber) {}
  int comNumber() const { return comNumber_; }

 private:
  int comNumber_;
};

}  // namespace vortaboot::link
