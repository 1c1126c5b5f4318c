// What --trace prints of RTS after an RS-485 send.

#include "cli/frame_trace.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vortaboot::cli {
namespace {

// A zero or positive delay is printed as milliseconds after the frame's last byte. A negative one
// prints its absolute value with different wording: -4 says RTS fell 4 ms before the last byte
// could have gone.
TEST(FrameTrace, SaysHowLongAfterTheFramesLastByteRtsFell) {
  for (const auto& [ms, line] : std::vector<std::pair<std::int32_t, const char*>>{
           {16, "-- RTS снят через 16 мс после последнего байта кадра\n"},
           {0, "-- RTS снят через 0 мс после последнего байта кадра\n"},
           {-4, "-- RTS снят за 4 мс до того, как мог уйти последний байт кадра\n"},
       }) {
    std::ostringstream out;
    FrameTrace trace(out);
    trace.rtsDropped(ms);
    EXPECT_EQ(out.str(), line);
  }
}

}  // namespace
}  // namespace vortaboot::cli
