#include "cli/frame_trace.h"

namespace vortaboot::cli {

void FrameTrace::print(const char* direction, std::span<const std::uint8_t> frame) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string line = direction;
  for (std::uint8_t byte : frame) {
    line += ' ';
    line += kDigits[byte >> 4];
    line += kDigits[byte & 0x0F];
  }
  out_ << line << '\n' << std::flush;
}

// How long the transceiver was left sending after the frame: on an adapter
// that switches direction by RTS, a device answering sooner collides.
void FrameTrace::rtsDropped(std::int32_t msAfterFrameEnd) {
  if (msAfterFrameEnd >= 0) {
    out_ << "-- RTS снят через " << msAfterFrameEnd << " мс после последнего байта кадра\n" << std::flush;
  } else {
    out_ << "-- RTS снят за " << -msAfterFrameEnd << " мс до того, как мог уйти последний байт кадра\n" << std::flush;
  }
}

}  // namespace vortaboot::cli
