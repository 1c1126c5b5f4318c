#pragma once
// Sees every frame that crosses the line, for tracing.

#include <cstdint>
#include <span>

namespace vortaboot::link {

class FrameObserver {
 public:
  virtual ~FrameObserver() = default;
  virtual void frameSent(std::span<const std::uint8_t> frame) = 0;
  // Also called with the bytes of a frame that was cut short or malformed.
  virtual void frameReceived(std::span<const std::uint8_t> frame) = 0;
  // Something about the line worth telling whoever reads the trace.
  virtual void lineNote(const char* /*text*/) {}
  // RTS dropped after an RS-485 send, `msAfterFrameEnd` milliseconds after
  // the frame's last byte could have left at the line's speed (negative:
  // before that moment).
  virtual void rtsDropped(std::int32_t /*msAfterFrameEnd*/) {}
};

}  // namespace vortaboot::link
