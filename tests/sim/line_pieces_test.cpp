// The pieces between the line and the device: cutting frames out of what
// arrives, pacing what leaves, and the USB adapter that holds it back.

#include <gtest/gtest.h>

#include "sim/adapter_model.h"
#include "sim/frame_assembler.h"
#include "sim/paced_output.h"
#include "sim_frames.h"

namespace vortaboot::sim {
namespace {

using namespace std::chrono_literals;
using testing::request;
using Time = std::chrono::steady_clock::time_point;

// A fixed starting time; every time below is an exact offset from it.
const Time t0{std::chrono::seconds(100)};

TEST(FrameAssembler, CutsFramesByTheirLengthByteHoweverTheBytesArrive) {
  const Bytes first = request(1);
  const Bytes second = request(5, {3, 0});
  Bytes both = first;
  both.insert(both.end(), second.begin(), second.end());
  FrameAssembler assembler;
  // request(1) is 6 bytes and this ReadBlock request 8, 14 in all. The first 4 bytes complete
  // nothing. Bytes 4 to 8 finish the first frame and start the second, and the rest finishes the
  // second.
  EXPECT_EQ(assembler.add(std::span(both).first(4), t0), std::vector<Bytes>{});
  EXPECT_EQ(assembler.add(std::span(both).subspan(4, 5), t0 + 1ms), std::vector<Bytes>{first});
  EXPECT_EQ(assembler.add(std::span(both).subspan(9), t0 + 2ms), std::vector<Bytes>{second});
  // Both frames arriving in one call come out together, in order.
  FrameAssembler atOnce;
  EXPECT_EQ(atOnce.add(both, t0), (std::vector<Bytes>{first, second}));
}

TEST(FrameAssembler, ALengthByteOfZeroStandsFor256Bytes) {
  Bytes longest(256, 0x11);
  // Length byte 0 means 256, so the frame completes only with its 256th byte.
  longest[0] = 0;
  FrameAssembler assembler;
  EXPECT_EQ(assembler.add(std::span(longest).first(255), t0), std::vector<Bytes>{});
  EXPECT_EQ(assembler.add(std::span(longest).subspan(255), t0), std::vector<Bytes>{longest});
}

TEST(FrameAssembler, DropsAnIncompleteFrameAfterTheLineWentIdleAndStartsAfresh) {
  const Bytes frame = request(1);
  FrameAssembler assembler;
  assembler.add(std::span(frame).first(3), t0);
  // At exactly kIdleLimit after the last byte nothing is dropped; staleAt gives the later moment
  // at which the partial frame goes.
  EXPECT_EQ(assembler.dropStale(t0 + FrameAssembler::kIdleLimit), Bytes{}) << "not idle long enough";
  ASSERT_TRUE(assembler.staleAt());
  EXPECT_EQ(assembler.dropStale(*assembler.staleAt()), Bytes(frame.begin(), frame.begin() + 3));
  EXPECT_FALSE(assembler.staleAt());
  // After the drop, a whole new frame is cut from its own first byte.
  EXPECT_EQ(assembler.add(frame, t0 + 1s), std::vector<Bytes>{frame});
}

TEST(PacedOutput, UnpacedBytesAreDueAtOnce) {
  PacedOutput output(std::nullopt);
  // Without a rate, every byte is due at the enqueue time.
  EXPECT_EQ(output.enqueue({1, 2, 3}, t0), t0);
  EXPECT_EQ(output.takeDue(t0), (Bytes{1, 2, 3}));
  EXPECT_FALSE(output.nextDue());
}

TEST(PacedOutput, EachByteTakesElevenBitTimesAndFramesQueueBehindEachOther) {
  PacedOutput output(1100u);  // 10 ms a byte
  // The 3-byte frame holds the line until t0 + 30 ms. A byte is due once it has fully gone, so
  // byte 1 is due at 10 ms and byte 2 at 20 ms.
  EXPECT_EQ(output.enqueue({1, 2, 3}, t0), t0);
  EXPECT_EQ(output.enqueue({4, 5}, t0 + 5ms), t0 + 30ms) << "starts when the line is free";
  EXPECT_EQ(output.takeDue(t0 + 9ms), Bytes{});
  EXPECT_EQ(output.nextDue(), t0 + 10ms);
  EXPECT_EQ(output.takeDue(t0 + 20ms), (Bytes{1, 2}));
  // Bytes 3 and 4 are due at 30 and 40 ms; byte 5 is due only at 50 ms.
  EXPECT_EQ(output.takeDue(t0 + 49ms), (Bytes{3, 4}));
  EXPECT_EQ(output.takeDue(t0 + 50ms), Bytes{5});
  EXPECT_EQ(output.enqueue({6}, t0 + 80ms), t0 + 80ms) << "an idle line starts at once";
}

TEST(PacedOutput, AtTheLinksRateAByteTakesJustOverHalfAMillisecond) {
  PacedOutput output(19200u);
  output.enqueue(Bytes(96, 0), t0);
  // At 54 ms, 54·19200/11/1000 ≈ 94.25 bytes have gone, so 94 are fully out.
  EXPECT_EQ(output.takeDue(t0 + 54ms).size(), 94u);
  EXPECT_EQ(output.takeDue(t0 + 55ms).size(), 2u) << "96 × 11 / 19200 s = 55 ms";
}

TEST(AdapterModel, BytesWaitForTheFreeRunningTimerNotForATimerTheyStart) {
  // A 16 ms timer and a 62-byte buffer. The timer runs from t0 whatever the traffic, ticking at
  // 16, 32 and so on.
  AdapterModel adapter({16ms, 62}, t0);
  EXPECT_FALSE(adapter.nextRelease()) << "nothing held";
  EXPECT_EQ(adapter.pass({1, 2}, t0 + 3ms), Bytes{});
  EXPECT_EQ(adapter.nextRelease(), t0 + 16ms);
  EXPECT_EQ(adapter.pass({3}, t0 + 15ms), Bytes{}) << "a later byte does not move the tick";
  EXPECT_EQ(adapter.nextRelease(), t0 + 16ms);
  EXPECT_EQ(adapter.pass({}, t0 + 16ms), (Bytes{1, 2, 3}));
  EXPECT_TRUE(adapter.empty());
  // A byte held at 17 ms waits for the 32 ms tick.
  EXPECT_EQ(adapter.pass({4}, t0 + 17ms), Bytes{});
  EXPECT_EQ(adapter.nextRelease(), t0 + 32ms) << "the next tick of the same timer, not 17 + 16 ms";
  EXPECT_EQ(adapter.pass({}, t0 + 31ms), Bytes{});
  EXPECT_EQ(adapter.pass({}, t0 + 40ms), Bytes{4}) << "a late look still gets it";
}

TEST(AdapterModel, AFullBufferGoesAtOnceAndTheRestWaitsForTheTimer) {
  AdapterModel adapter({16ms, AdapterSetting::kFtdiBuffer}, t0);
  Bytes burst(130);
  for (std::size_t i = 0; i < burst.size(); ++i) burst[i] = static_cast<std::uint8_t>(i);
  // The buffer holds 62 bytes, so 61 bytes wait.
  const Bytes first = adapter.pass(Bytes(burst.begin(), burst.begin() + 61), t0 + 1ms);
  EXPECT_EQ(first, Bytes{}) << "61 bytes do not fill it";
  // The 69 further bytes make 130 held. Two whole 62-byte buffers, 124 bytes, leave at once, and
  // the last 6 wait for the 16 ms tick.
  const Bytes sent = adapter.pass(Bytes(burst.begin() + 61, burst.end()), t0 + 2ms);
  EXPECT_EQ(sent, Bytes(burst.begin(), burst.begin() + 124)) << "two full buffers";
  EXPECT_EQ(adapter.nextRelease(), t0 + 16ms);
  EXPECT_EQ(adapter.pass({}, t0 + 16ms), Bytes(burst.begin() + 124, burst.end()));
  EXPECT_EQ(AdapterSetting{}.latency, 16ms) << "the chip's default";
  EXPECT_EQ(AdapterSetting{}.bufferSize, 62u);
}

}  // namespace
}  // namespace vortaboot::sim
