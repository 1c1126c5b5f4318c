/*
 * Exercises BootDevice one request frame at a time. `handle` takes a whole request and returns the
 * whole reply, or an empty vector when the device stays silent. The tests then inspect the
 * device's settings space and its map of programmed pages. Requests are built with the separately
 * written frame helpers, so each check compares the device's bytes with bytes laid out
 * independently. A DeviceSetup given to the constructor can change the identity, the program
 * status, reply faults, silent polls and resetting after a load. Each fault rule pairs a fault
 * with a CommandSelector, and state carries over between calls on one device, so the order of
 * requests in a case matters.
 */
#include "sim/boot_device.h"

#include <gtest/gtest.h>

#include "sim/default_settings.h"
#include "device_setups.h"
#include "sim_frames.h"

namespace vortaboot::sim {
namespace {

using namespace testing;

// Fill byte for written pieces; the checks expect it inside the stored range and the
// defaultSettings bytes everywhere else.
constexpr std::uint8_t kMarked = 0x5A;

// Builds `count` bytes of kMarked unless another value is given; used as the payload of
// WriteBuffer and PageData requests.
Bytes piece(std::size_t count, std::uint8_t value = kMarked) { return filled(count, value); }

TEST(BootDevice, AnswersEachCommandWithItsReply) {
  struct Case {
    const char* name;
    Bytes request;
    Bytes reply;
  };
  // Block 1 as the default settings hold it, written out as a literal so the reply is not checked
  // against the device's own table.
  const Bytes blockOne{0x06, 0x01, 0x00, 0x00, 0x40, 0x00, 0x44, 0x00, 0xA0, 0x00, 0x04, 0x00, 0xC0, 0x00, 0x2D, 0x00,
                       0x00, 0x01, 0x04, 0x01, 0x40, 0x02, 0x64, 0x00, 0x00, 0x04, 0x04, 0x04, 0xFF, 0xFF, 0xFF, 0xFF};
  // Block 127 is the last block and reads as 32 bytes of 0xFF; block 128 is refused in the next
  // test. ProgramPage answers two status bytes, 0 and 0 by default, and the other write commands
  // answer an empty payload.
  for (const auto& [name, sent, expected] : {
           // This literal equals reply({0x2A, 0x04, 0x01}). Length byte 9 covers the whole frame.
           // The nine bytes before the checksum sum to 301, and checksum 0xD3 (211) brings the
           // total to 512, a multiple of 256.
           Case{"Identify", request(1), Bytes{0x09, 0xF4, 0x01, 0x00, 0x00, 0x2A, 0x04, 0x01, 0xD3}},
           Case{"ReadBlock 1, the range table", readBlockRequest(1), reply(blockOne)},
           Case{"ReadBlock 127", readBlockRequest(127), reply(filled(32, 0xFF))},
           Case{"OpenRange", openRangeRequest(64, 64), reply({})},
           Case{"WriteBuffer", writeBufferRequest(0, piece(32)), reply({})},
           Case{"StoreBuffer", storeBufferRequest(64, 64), reply({})},
           Case{"PageData", pageDataRequest(63, piece(32)), reply({})},
           Case{"ProgramPage", programPageRequest(0x08004000), reply({0, 0})},
           Case{"Finish", request(6), reply({})},
       }) {
    // A fresh device for each case, since handle keeps state between calls.
    BootDevice device;
    EXPECT_EQ(device.handle(sent), expected) << name;
  }
}

TEST(BootDevice, IdentifyReportsTheConfiguredIdentity) {
  BootDevice device(withIdentity({0x11, 0x2233}));
  // The identity's single byte goes first, then its 16-bit value low byte first, so 0x2233 arrives
  // as 0x33, 0x22.
  EXPECT_EQ(device.handle(request(1)), reply({0x11, 0x33, 0x22}));
}

TEST(BootDevice, LeavesMalformedAndForeignRequestsUnanswered) {
  Bytes badChecksum = request(1);
  // Raising the last byte breaks the checksum, which must make the frame's bytes sum to 0 modulo
  // 256.
  ++badChecksum.back();
  // This is request(1) with 0xF5 where the device's own frames carry 0xF4. The checksum 3 is
  // recomputed for that change, so only the address is wrong.
  Bytes otherAddress{0x06, 0xF5, 0x01, 0x00, 0x01, 0x03};
  Bytes wrongLength = request(1);
  // request(1) is 6 bytes long; its length byte now claims 7.
  wrongLength[0] = 7;
  struct Case {
    const char* name;
    Bytes request;
  };
  // The limits shown are: blocks up to 127, WriteBuffer of 1 to 32 bytes matching its count,
  // PageData pieces 0 to 63 of exactly 32 bytes, ProgramPage with a full 32-bit address,
  // StoreBuffer with both words, and Identify with no argument.
  for (const auto& [name, sent] : {
           Case{"bad checksum", badChecksum},
           Case{"another device's address", otherAddress},
           Case{"length byte not the frame's size", wrongLength},
           Case{"unknown code", request(2)},
           Case{"Identify with an argument", request(1, {0})},
           Case{"ReadBlock past the last block", readBlockRequest(128)},
           Case{"ReadBlock with a one-byte number", request(5, {1})},
           Case{"WriteBuffer of 0 bytes", request(4, word(0) + word(0))},
           Case{"WriteBuffer of 33 bytes", writeBufferRequest(0, piece(33))},
           Case{"WriteBuffer count not matching its bytes", request(4, word(0) + word(4) + piece(3))},
           Case{"PageData piece 64", pageDataRequest(64, piece(32))},
           Case{"PageData of 31 bytes", pageDataRequest(0, piece(31))},
           Case{"ProgramPage with a 16-bit address", request(20, word(0))},
           Case{"StoreBuffer without a length", request(7, word(0))},
       }) {
    BootDevice device;
    // Silence is the empty vector, and every case here must get it.
    EXPECT_EQ(device.handle(sent), Bytes{}) << name;
  }
}

// Each case writes 0x5A pieces; the space must then hold 0x5A exactly in
// [from, to) and its default content everywhere else.
TEST(BootDevice, StoredPiecesLandWhereAnnouncedAndNowhereElse) {
  struct Case {
    const char* name;
    std::vector<Bytes> requests;
    std::size_t from;
    std::size_t to;
  };
  // Piece k starts at the range offset plus 32·k, so piece 1 of the range at 256 lands on 288 to
  // 320. The stored span is cut to the smaller of the announced length and the store length, and
  // to the end of the 4096-byte space. The first StoreBuffer uses up the buffered piece, so a
  // second one at 576 changes nothing.
  for (const auto& [name, requests, from, to] : {
           Case{"a range carried in a whole and a partial piece",
                {openRangeRequest(192, 41), writeBufferRequest(0, piece(32)), writeBufferRequest(1, piece(9)),
                 storeBufferRequest(192, 41)},
                192,
                233},
           Case{"piece 1 stands for bytes 32 on",
                {openRangeRequest(256, 64), writeBufferRequest(1, piece(32)), storeBufferRequest(256, 64)},
                288,
                320},
           Case{"pieces cut at the announced length, whatever the store says",
                {openRangeRequest(64, 10), writeBufferRequest(0, piece(32)), storeBufferRequest(64, 32)},
                64,
                74},
           Case{"an announced length of 0 takes nothing",
                {openRangeRequest(160, 0), writeBufferRequest(0, piece(4)), storeBufferRequest(160, 0)},
                160,
                160},
           Case{"a shorter store length stores less",
                {openRangeRequest(64, 64), writeBufferRequest(0, piece(32)), writeBufferRequest(1, piece(32)),
                 storeBufferRequest(64, 40)},
                64,
                104},
           Case{"nothing past the end of the space",
                {openRangeRequest(4080, 32), writeBufferRequest(0, piece(32)), storeBufferRequest(4080, 32)},
                4080,
                4096},
           Case{"without OpenRange, as the firmware loader rewrites block 0",
                {readBlockRequest(0), writeBufferRequest(0, piece(20)), storeBufferRequest(0, 20)},
                0,
                20},
           Case{"a second store has nothing new to store",
                {openRangeRequest(64, 32), writeBufferRequest(0, piece(32)), storeBufferRequest(64, 32),
                 storeBufferRequest(576, 32)},
                64,
                96},
       }) {
    BootDevice device;
    // Every step must get some reply, so a refused step fails here before the byte check.
    for (const auto& sent : requests) EXPECT_FALSE(device.handle(sent).empty()) << name;
    // Baseline for every byte outside [from, to).
    const SettingsSpace before = defaultSettings();
    for (std::size_t offset = 0; offset < SettingsSpace::kSize; ++offset) {
      const std::uint8_t expected = offset >= from && offset < to ? kMarked : before.bytes[offset];
      // ASSERT ends the case at the first wrong offset instead of reporting one failure per byte
      // of the space.
      ASSERT_EQ(device.settings.bytes[offset], expected) << name << ", offset " << offset;
    }
  }
}

// Byte i of piece j is j·32 + i + 7 truncated to 8 bits, so neighbouring pieces differ: piece 0
// starts at 7 and piece 1 at 39. The pattern repeats every 8 pieces, since 8·32 = 256.
Bytes pieceOfPage(std::uint8_t index) {
  Bytes data(32);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(index * 32 + i + 7);
  return data;
}

// Sends all 64 PageData pieces in order, each of which must be acknowledged with an empty payload.
// A failing ASSERT in a void helper only leaves the helper, so the calling test carries on.
void sendPage(BootDevice& device) {
  for (std::uint8_t j = 0; j < 64; ++j) ASSERT_EQ(device.handle(pageDataRequest(j, pieceOfPage(j))), reply({}));
}

// The page the device should build from sendPage, with piece j copied to offset j·32.
Page expectedPage() {
  Page page;
  for (std::uint8_t j = 0; j < 64; ++j) {
    const Bytes data = pieceOfPage(j);
    std::copy(data.begin(), data.end(), page.begin() + j * 32);
  }
  return page;
}

TEST(BootDevice, ProgramsThePiecesSentAtTheGivenAddress) {
  BootDevice device;
  sendPage(device);
  // 0xFFFFF800 uses the high address word too, so a device keeping only 16 bits would file the
  // page elsewhere.
  EXPECT_EQ(device.handle(programPageRequest(0xFFFFF800)), reply({0, 0}));
  // Exactly one page means the pieces were programmed at one address only.
  ASSERT_EQ(device.program.size(), 1u);
  EXPECT_EQ(device.program.begin()->first, 0xFFFFF800u);
  EXPECT_EQ(device.program.begin()->second, expectedPage());
}

TEST(BootDevice, ProgramsAPageOnlyWhenItsStatusReportsSuccess) {
  struct Case {
    std::uint8_t flags;
    std::uint8_t code;
    bool programmed;
  };
  // In these cases a page is programmed only when neither flag bit 0x01 nor 0x02 is set and the
  // code is 0 or 5. Codes 1, 3 and 4 leave program untouched. The status is echoed in the reply
  // either way.
  for (auto [flags, code, programmed] :
       {Case{0x01, 0, false}, Case{0x02, 0, false}, Case{0x03, 3, false}, Case{0, 1, false}, Case{0, 4, false},
        Case{0, 5, true}, Case{0xFC, 5, true}, Case{0x04, 0, true}}) {
    // The status rule applies to every ProgramPage command, code 20.
    BootDevice device(withProgramStatus({{{flags, code}, CommandSelector::everyWithCode(20)}}));
    sendPage(device);
    EXPECT_EQ(device.handle(programPageRequest(0x2000)), reply({flags, code}));
    EXPECT_EQ(device.program.count(0x2000), programmed ? 1u : 0u) << int(flags) << "," << int(code);
  }
}

TEST(BootDevice, ARepeatedProgramPageProgramsTheSamePiecesAgain) {
  // Only the first ProgramPage gets code 3; the second falls back to the default status 0, 0.
  BootDevice device(withProgramStatus({{{0, 3}, CommandSelector::nthWithCode(20, 1)}}));
  sendPage(device);
  EXPECT_EQ(device.handle(programPageRequest(0x3000)), reply({0, 3}));
  EXPECT_TRUE(device.program.empty());
  // No PageData is resent here, so the buffered pieces survive the failed ProgramPage and are
  // programmed again.
  EXPECT_EQ(device.handle(programPageRequest(0x3000)), reply({0, 0}));
  ASSERT_EQ(device.program.count(0x3000), 1u);
  EXPECT_EQ(device.program.at(0x3000), expectedPage());
}

TEST(BootDevice, EachFaultDamagesTheReplyItsWay) {
  const Bytes identity{0x2A, 0x04, 0x01};
  const Bytes good = reply(identity);
  Bytes badChecksum = good;
  ++badChecksum.back();
  Bytes shortLength = good;
  // The good reply is 9 bytes long; ShortLength makes its length byte claim 5.
  shortLength[0] = 5;
  struct Case {
    ReplyFault fault;
    Bytes request;
    Bytes reply;
  };
  // nth(1) aims the fault at the first and only command. EmptyHeader zeroes the four header bytes
  // and reseals the frame. Busy sends status 255 with no payload, and Truncated keeps the first 4
  // bytes. ShortPayload cuts Identify's three payload bytes to one and block 0's 32 bytes to 16.
  for (const auto& [fault, sent, expected] : {
           Case{ReplyFault::NoReply, request(1), {}},
           Case{ReplyFault::BadChecksum, request(1), badChecksum},
           Case{ReplyFault::EmptyHeader, request(1), sealed({0, 0, 0, 0, 0x2A, 0x04, 0x01})},
           Case{ReplyFault::Busy, request(1), reply({}, 255)},
           Case{ReplyFault::ShortLength, request(1), shortLength},
           Case{ReplyFault::Truncated, request(1), Bytes(good.begin(), good.begin() + 4)},
           Case{ReplyFault::ShortPayload, request(1), reply({0x2A})},
           Case{ReplyFault::ShortPayload, readBlockRequest(0),
                reply({'S', 'I', 'M', 'U', 'L', 'A', 'T', 'E', 'D', ' ', 'D', 'E', 'V', 'I', 'C', 'E'})},
       }) {
    BootDevice device(withFaults({{fault, CommandSelector::nth(1)}}));
    EXPECT_EQ(device.handle(sent), expected) << static_cast<int>(fault);
  }
}

TEST(BootDevice, FaultsHitTheCommandsTheirSelectorNames) {
  const Bytes good = reply({0x2A, 0x04, 0x01});
  const Bytes busy = reply({}, 255);
  const Bytes goodBlock = reply(*defaultSettings().block(3));
  struct Case {
    const char* name;
    std::vector<FaultRule> faults;
    std::vector<Bytes> replies;  // to Identify, ReadBlock 3, Identify, ReadBlock 3, Identify
  };
  // nth counts every command, everyWithCode takes each command with that code, and nthWithCode
  // counts only commands of its code, so the 3rd Identify is the 5th command overall. Where rules
  // overlap, command 4, a ReadBlock chosen by both, gets the earlier rule's Busy, while command 2
  // gets NoReply from the later rule.
  for (const auto& [name, faults, replies] : {
           Case{"the 2nd command", {{ReplyFault::Busy, CommandSelector::nth(2)}}, {good, busy, good, goodBlock, good}},
           Case{"every ReadBlock",
                {{ReplyFault::Busy, CommandSelector::everyWithCode(5)}},
                {good, busy, good, busy, good}},
           Case{"the 3rd Identify",
                {{ReplyFault::Busy, CommandSelector::nthWithCode(1, 3)}},
                {good, goodBlock, good, goodBlock, busy}},
           Case{"the first rule that selects wins",
                {{ReplyFault::Busy, CommandSelector::nth(4)}, {ReplyFault::NoReply, CommandSelector::everyWithCode(5)}},
                {good, {}, good, busy, good}},
       }) {
    BootDevice device(withFaults(faults));
    std::vector<Bytes> got;
    // Even i sends Identify and odd i sends ReadBlock 3, matching the order noted on replies.
    for (int i = 0; i < 5; ++i) got.push_back(device.handle(i % 2 ? readBlockRequest(3) : request(1)));
    EXPECT_EQ(got, replies) << name;
  }
}

TEST(BootDevice, ABusyOrUnheardCommandIsNotCarriedOutADamagedReplyStillIs) {
  struct Case {
    ReplyFault fault;
    bool carriedOut;
  };
  for (auto [fault, carriedOut] : {Case{ReplyFault::Busy, false}, Case{ReplyFault::NoReply, false},
                                   Case{ReplyFault::BadChecksum, true}, Case{ReplyFault::Truncated, true}}) {
    // Faults hit StoreBuffer (7) and ProgramPage (20) but not WriteBuffer (4), so the data always
    // reaches the buffer and only the two acting commands are in question.
    BootDevice device(
        withFaults({{fault, CommandSelector::everyWithCode(7)}, {fault, CommandSelector::everyWithCode(20)}}));
    sendPage(device);
    device.handle(programPageRequest(0x4000));
    device.handle(writeBufferRequest(0, piece(20)));
    device.handle(storeBufferRequest(0, 20));
    EXPECT_EQ(device.program.count(0x4000), carriedOut ? 1u : 0u) << static_cast<int>(fault);
    // Settings byte 0 defaults to 'S' and becomes kMarked only if StoreBuffer ran.
    EXPECT_EQ(device.settings.bytes[0], carriedOut ? kMarked : 'S') << static_cast<int>(fault);
  }
}

TEST(BootDevice, LeavesTheFirstPollsUnansweredAndStillCountsThem) {
  DeviceSetup setup = withFaults({{ReplyFault::Busy, CommandSelector::nth(5)}});
  // The first two Identify polls go unanswered, while a ReadBlock between them is answered. All of
  // them are counted, so nth(5) hits the fourth Identify, which is the fifth command received.
  setup.silentPolls = 2;
  BootDevice device(setup);
  const Bytes identity = reply({0x2A, 0x04, 0x01});
  EXPECT_EQ(device.handle(request(1)), Bytes{});
  EXPECT_EQ(device.handle(readBlockRequest(3)), reply(*defaultSettings().block(3))) << "only polls are ignored";
  EXPECT_EQ(device.handle(request(1)), Bytes{});
  EXPECT_EQ(device.handle(request(1)), identity);
  EXPECT_EQ(device.handle(request(1)), reply({}, 255)) << "the 5th command received";
  EXPECT_EQ(device.handle(request(1)), identity);
}

TEST(BootDevice, ACorruptStoreAnswersWellButInvertsTheFirstStoredByte) {
  // Only the second StoreBuffer is hit: round 0 stores 0x5A, and round 1 leaves ~0x5A = 0xA5 at
  // offset 64 while offset 65 and the reply stay correct.
  BootDevice device(withFaults({{ReplyFault::CorruptStore, CommandSelector::nthWithCode(7, 2)}}));
  for (int round = 0; round < 2; ++round) {
    device.handle(openRangeRequest(64, 4));
    device.handle(writeBufferRequest(0, piece(4)));
    EXPECT_EQ(device.handle(storeBufferRequest(64, 4)), reply({})) << round;
    EXPECT_EQ(device.settings.bytes[64], round == 0 ? kMarked : static_cast<std::uint8_t>(~kMarked)) << round;
    EXPECT_EQ(device.settings.bytes[65], kMarked) << round;
  }
}

TEST(BootDevice, FinishAfterTheMarkerResetsTheSettingsOnlyWhenToldTo) {
  // Four bytes that, once stored in block 0, let a later Finish reset the settings when the setup
  // asks for it.
  const Bytes marker{0x00, 0x55, 0xFF, 0xAA};
  for (bool resets : {false, true}) {
    DeviceSetup setup;
    setup.resetSettingsAfterLoad = resets;
    BootDevice device(setup);
    // There is no OpenRange first, yet the check below relies on the store at 64 taking the 32
    // buffered bytes.
    device.handle(writeBufferRequest(0, piece(32)));
    device.handle(storeBufferRequest(64, 32));
    EXPECT_EQ(device.handle(request(6)), reply({}));
    EXPECT_EQ(device.settings.bytes[64], kMarked) << "no marker yet, nothing reset";
    // Sixteen marked bytes followed by the marker, stored at offset 0, put the marker at bytes 16
    // to 19.
    device.handle(writeBufferRequest(0, piece(16) + marker));
    device.handle(storeBufferRequest(0, 20));
    device.handle(request(6));
    // With reset on, bytes outside block 0 return to their defaults, while block 0 keeps what was
    // just stored.
    EXPECT_EQ(device.settings.bytes[64], resets ? defaultSettings().bytes[64] : kMarked) << resets;
    EXPECT_EQ(device.settings.bytes[0], kMarked) << "block 0 keeps what was stored";
  }
}

}  // namespace
}  // namespace vortaboot::sim
