#pragma once
// --trace: every frame that crosses the line, in hexadecimal, one per line;
// after an RS-485 send, when RTS fell.

#include <ostream>

#include "link/frame_observer.h"

namespace vortaboot::cli {

class FrameTrace : public link::FrameObserver {
 public:
  explicit FrameTrace(std::ostream& out) : out_(out) {}
  void frameSent(std::span<const std::uint8_t> frame) override { print("->", frame); }
  void frameReceived(std::span<const std::uint8_t> frame) override { print("<-", frame); }
  void lineNote(const char* text) override { out_ << "!! " << text << '\n' << std::flush; }
  void rtsDropped(std::int32_t msAfterFrameEnd) override;

 private:
  void print(const char* direction, std::span<const std::uint8_t> frame);
  std::ostream& out_;
};

}  // namespace vortaboot::cli
