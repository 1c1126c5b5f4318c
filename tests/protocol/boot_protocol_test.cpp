// The protocol pinned against literal frames, as they are on the wire, from
// both ends: the link that builds requests and the simulated device that
// parses them and builds replies. A wrong constant shared by both ends would
// still let them talk to each other; it cannot match these bytes.

#include <gtest/gtest.h>

#include <vector>

#include "link/boot_commands.h"
#include "link_fixture.h"
#include "protocol/boot_protocol.h"
#include "sim/frame.h"

namespace vortaboot::protocol {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct RequestCase {
  const char* name;
  BootCommand command;
  Bytes arguments;  // as the link adds them
  Bytes wire;
};

// Identify, ReadBlock 1, OpenRange at 0x0123 for 0x0045 bytes, Finish.
const RequestCase kRequests[] = {
    {"Identify", Identify, {}, {0x06, 0xF4, 0x01, 0x00, 0x01, 0x04}},
    {"ReadBlock", ReadBlock, {0x01, 0x00}, {0x08, 0xF4, 0x01, 0x00, 0x05, 0x01, 0x00, 0xFD}},
    {"OpenRange", OpenRange, {0x23, 0x01, 0x45, 0x00}, {0x0A, 0xF4, 0x01, 0x00, 0x0C, 0x23, 0x01, 0x45, 0x00, 0x8C}},
    {"Finish", Finish, {}, {0x06, 0xF4, 0x01, 0x00, 0x06, 0xFF}},
};

TEST(BootProtocol, TheLinkBuildsEachRequestAsOnTheWire) {
  testing::LinkRig rig;
  auto rs = rig.openLink();
  for (const RequestCase& c : kRequests) {
    SCOPED_TRACE(c.name);
    rs->BeginCommand(link::BootAddress, c.command);
    for (std::uint8_t byte : c.arguments) rs->AddByte(byte);
    rs->FinishFrame();
    EXPECT_EQ(Bytes(rs->TxBuffer.begin(), rs->TxBuffer.begin() + rs->TxLength + 1), c.wire);
  }
}

TEST(BootProtocol, TheDeviceReadsEachRequestFromTheWire) {
  for (const RequestCase& c : kRequests) {
    SCOPED_TRACE(c.name);
    const auto request = sim::parseRequest(c.wire);
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->code, c.command);
    EXPECT_EQ(request->payload, c.arguments);
  }
}

TEST(BootProtocol, TheDeviceRefusesRequestsThatBreakTheFrameRules) {
  const Bytes identify = kRequests[0].wire;
  Bytes wrongSum = identify;
  wrongSum.back() ^= 0x01;
  Bytes wrongLength = identify;
  wrongLength[0] = 0x07;
  Bytes otherAddress{0x06, 0xF5, 0x01, 0x00, 0x01, 0x03};
  Bytes tooShort{0x05, 0xF4, 0x01, 0x00, 0x06};
  for (const Bytes& frame : {wrongSum, wrongLength, otherAddress, tooShort}) {
    EXPECT_FALSE(sim::parseRequest(frame).has_value());
  }
}

TEST(BootProtocol, TheDeviceBuildsRepliesAsOnTheWire) {
  // Identify answered with type 0x2A, version 0x0104; then the busy reply.
  EXPECT_EQ(sim::makeReply({0x2A, 0x04, 0x01}), (Bytes{0x09, 0xF4, 0x01, 0x00, 0x00, 0x2A, 0x04, 0x01, 0xD3}));
  EXPECT_EQ(sim::makeReply({}, kStatusBusy), (Bytes{0x06, 0xF4, 0x01, 0x00, 0xFF, 0x06}));
}

TEST(BootProtocol, LengthByteZeroStandsForTheLongestFrame) {
  EXPECT_EQ(FrameLength(0x00), 256u);
  EXPECT_EQ(FrameLength(0x06), 6u);
  EXPECT_EQ(LengthByte(256), 0x00);
  EXPECT_EQ(LengthByte(255), 0xFF);

  Bytes longest(256, 0x00);
  longest[1] = BootAddress;
  longest[2] = 0x01;
  longest[4] = ReadBlock;
  sim::seal(longest);
  EXPECT_EQ(longest[0], 0x00);
  EXPECT_TRUE(SumsToZero(longest));
  EXPECT_TRUE(sim::parseRequest(longest).has_value());
}

}  // namespace
}  // namespace vortaboot::protocol
