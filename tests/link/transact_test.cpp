#include <gtest/gtest.h>

#include <numeric>
#include <optional>

#include "link/boot_commands.h"
#include "link/link_error.h"
#include "link_fixture.h"

namespace vortaboot::link {
namespace {

using testing::Bytes;
using testing::LinkRig;

const Bytes kIdentifyRequest{0x06, 0xF4, 0x01, 0x00, 0x01, 0x04};
const char* const kNoConnection = "RS232. Нет связи. Проверьте правильность соединения PC и устройства.";

// A well-formed reply: header F4 01 00, status 0, the payload, checksum.
Bytes reply(const Bytes& payload, std::uint8_t status = 0) {
  Bytes frame{static_cast<std::uint8_t>(payload.size() + 6), 0xF4, 0x01, 0x00, status};
  for (std::uint8_t byte : payload) frame.push_back(byte);
  const unsigned sum = std::accumulate(frame.begin(), frame.end(), 0u);
  frame.push_back(static_cast<std::uint8_t>((256 - sum % 256) % 256));
  return frame;
}

std::string failureOf(TQV_RS& rs) {
  try {
    rs.Command(BootAddress, Identify);
  } catch (const LinkError& error) {
    return error.what();
  }
  return "";
}

TEST(Transact, IdentifySendsTheSixBytesAndReadsTheReply) {
  LinkRig rig;
  rig.line.echo = true;
  rig.line.scriptReplies({reply({0x2A, 0x34, 0x12})});
  auto rs = rig.openLink();
  rs->Command(BootAddress, Identify);
  EXPECT_EQ(rig.line.writes, std::vector<Bytes>{kIdentifyRequest});
  EXPECT_EQ(rs->RxPosition, 5);
  EXPECT_EQ(rs->ReadByte(), 0x2A);
  EXPECT_EQ(rs->ReadWord(), 0x1234);
}

TEST(Transact, LengthAllowanceRoundsHalfToEven) {
  LinkRig rig;
  auto rs = rig.openLink();
  struct Case {
    std::uint32_t baud;
    int txLength;
    std::uint32_t allowance;
  };
  for (auto [baud, txLength, allowance] :
       {Case{19200, 5, 2}, Case{19200, 7, 4}, Case{19200, 38, 19}, Case{19200, 255, 128}, Case{9600, 5, 5},
        Case{115200, 5, 0}, Case{115200, 18, 2}}) {
    rs->BaudRate = baud;
    rs->TxLength = txLength;
    EXPECT_EQ(rs->LengthAllowance(), allowance) << baud << " baud, TxLength " << txLength;
  }
}

// ReceiveFrame alone, after an Identify request was built (TxLength 5, A = 2).
struct Receiving : ::testing::Test {
  Receiving() {
    rs = rig.openLink(0);
    rs->BeginCommand(BootAddress, Identify);
    rs->FinishFrame();
    start = rig.clock.tickCount();
  }
  std::string receive() {
    try {
      rs->ReceiveFrame();
    } catch (const LinkError& error) {
      return error.what();
    }
    return "";
  }
  LinkRig rig;
  std::unique_ptr<TQV_RS> rs;
  std::uint32_t start = 0;
};

TEST_F(Receiving, FirstByteHasReplyTimeoutPlusAllowance) {
  rig.line.deliver(reply({}), start + 102);
  EXPECT_EQ(receive(), "");

  start = rig.clock.tickCount();
  rig.line.deliver(reply({}), start + 104);
  EXPECT_EQ(receive(), kNoConnection);
  EXPECT_LE(rig.clock.tickCount() - start, 104u);
}

TEST_F(Receiving, EachFurtherByteHasByteTimeout) {
  rig.line.deliver(reply({1, 2}), start + 10, 200);
  EXPECT_EQ(receive(), "");

  start = rig.clock.tickCount();
  rig.line.deliver(reply({1, 2}), start + 10, 202);
  EXPECT_EQ(receive(), "RS232. Ошибка задержки приема внутри блока.");
}

TEST_F(Receiving, ShortLengthByteFailsAtOnce) {
  for (std::uint8_t length : {0, 1, 5}) {
    start = rig.clock.tickCount();
    rig.line.deliver({length, 0xF4, 0x01, 0x00, 0x00, 0x00}, start + 3, 50);
    EXPECT_EQ(receive(), kNoConnection) << int(length);
    EXPECT_EQ(rig.clock.tickCount() - start, 3u) << "no wait for more bytes";
    rig.line.purgeReceive();
    rig.clock.advance(300);
    rig.line.purgeReceive();
  }
}

TEST_F(Receiving, SurvivesTheWrapOfTheMillisecondCounter) {
  rig.clock.advanceTo(0xFFFFFFF0u);
  start = rig.clock.tickCount();
  rig.line.deliver(reply({7}), start + 50, 1);
  EXPECT_EQ(receive(), "");
  start = rig.clock.tickCount();
  rig.clock.advanceTo(0xFFFFFFFEu);
  start = rig.clock.tickCount();
  EXPECT_EQ(receive(), kNoConnection);
  const std::uint32_t waited = rig.clock.tickCount() - start;
  EXPECT_GE(waited, 102u);
  EXPECT_LE(waited, 104u);
}

// A byte that arrives at its deadline counts; one a millisecond later does
// not. The first byte's deadline grows with the frame last built.
TEST(ReceiveDeadlines, HoldToTheMillisecond) {
  struct Case {
    const char* name;
    int payload;
    std::uint32_t firstAt;
    std::uint32_t gap;
    bool ok;
  };
  const Case cases[] = {
      {"first byte at ReplyTimeout + A (Identify: 100 + 2)", 0, 102, 0, true},
      {"first byte a millisecond late", 0, 103, 0, false},
      {"first byte at ReplyTimeout + A (38 bytes built: 100 + 19)", 33, 119, 0, true},
      {"first byte a millisecond late (38 bytes built)", 33, 120, 0, false},
      {"each further byte at ByteTimeout", 0, 1, 200, true},
      {"a further byte a millisecond late", 0, 1, 201, false},
  };
  for (const auto& c : cases) {
    LinkRig rig;
    rig.ui.windowShown = false;
    auto rs = rig.openLink(0);
    rs->BeginCommand(BootAddress, Identify);
    for (int i = 0; i < c.payload; ++i) rs->AddByte(0);
    rs->FinishFrame();
    const std::uint32_t start = rig.clock.tickCount();
    rig.line.deliver(reply({1, 2}), start + c.firstAt, c.gap);
    std::string failure;
    try {
      rs->ReceiveFrame();
    } catch (const LinkError& error) {
      failure = error.what();
    }
    EXPECT_EQ(failure.empty(), c.ok) << c.name << ": " << failure;
  }
}

// What the link asks of the port: one byte with the first-byte deadline,
// then the rest of the frame and no more, each read with ByteTimeout from
// the moment the bytes before it were taken. What came with the first byte
// is taken at once, with a deadline already past, so nothing is waited for
// there; before each further read the link lets all but the
// last byte still to come gather for their time on the wire (4 bytes: 3 ms,
// 1: 1 ms at 19200 baud, 11 bits a byte).
TEST(ReceiveDeadlines, PortIsAskedForTheFrameAndNoMore) {
  LinkRig rig;
  rig.ui.windowShown = false;
  auto rs = rig.openLink(0);
  rs->BeginCommand(BootAddress, Identify);
  rs->FinishFrame();
  const std::uint32_t start = rig.clock.tickCount();
  const Bytes frame = reply({1, 2, 3});
  rig.line.deliver(Bytes(frame.begin(), frame.begin() + 4), start + 7);
  rig.line.deliver(Bytes(frame.begin() + 4, frame.begin() + 7), start + 57);
  rig.line.deliver(Bytes(frame.begin() + 7, frame.end()), start + 90);
  rig.line.deliver({0xEE}, start + 90);  // the next frame's first byte
  rs->ReceiveFrame();
  EXPECT_EQ(rig.line.readDeadlines,
            (std::vector<std::uint32_t>{start + 102, start + 7 - 1, start + 7 + 200, start + 57 + 200}));
  EXPECT_EQ(rig.line.readSizes, (std::vector<std::size_t>{1, 8, 5, 2}));
  EXPECT_EQ(rig.line.pending(), 1u) << "the next frame's byte is left for it";
}

// At line pace the rest of a long frame is let gather: a few reads take it,
// not one a byte, and it arrives whole.
// A USB adapter passes on what its latency timer held in one burst: the
// frame is taken as it is there, with no sleep for bytes already come.
TEST(ReceiveDeadlines, AFrameThatCameInOneBurstIsTakenAtOnce) {
  LinkRig rig;
  rig.ui.windowShown = false;
  auto rs = rig.openLink(0);
  rs->BeginCommand(BootAddress, Identify);
  rs->FinishFrame();
  Bytes payload(32);
  std::iota(payload.begin(), payload.end(), 1);
  const std::uint32_t heldUntil = rig.clock.tickCount() + 16;
  rig.line.deliver(reply(payload), heldUntil);
  rs->ReceiveFrame();
  EXPECT_EQ(rig.clock.tickCount(), heldUntil);
  EXPECT_EQ(rig.line.readSizes, (std::vector<std::size_t>{1, 37}));
}

TEST(ReceiveDeadlines, RestOfALongFrameIsTakenInAFewReads) {
  LinkRig rig;
  rig.ui.windowShown = false;
  auto rs = rig.openLink(0);
  rs->BeginCommand(BootAddress, Identify);
  rs->FinishFrame();
  Bytes payload(32);
  std::iota(payload.begin(), payload.end(), 1);
  rig.line.deliver(reply(payload), rig.clock.tickCount() + 5, 1);
  rs->ReceiveFrame();
  EXPECT_LE(rig.line.readDeadlines.size(), 12u);
  rs->RxPosition = 5;
  for (std::uint8_t expected : payload) EXPECT_EQ(rs->ReadByte(), expected);
}

// The sleep that lets a long frame gather: in one go for a terminal, which
// has nothing else to serve, in turns no longer than the window's pace
// while a window must stay alive. Either way the frame arrives whole.
TEST(ReceiveDeadlines, GatherSleepsKeepTheWindowsPaceOnlyWhereThereIsAWindow) {
  struct Case {
    bool window;
    bool longestWithinPace;
  };
  for (const Case c : {Case{true, true}, Case{false, false}}) {
    LinkRig rig;
    rig.ui.windowShown = c.window;
    auto rs = rig.openLink(0);
    rs->BeginCommand(BootAddress, Identify);
    rs->FinishFrame();
    Bytes payload(32);
    std::iota(payload.begin(), payload.end(), 1);
    rig.line.deliver(reply(payload), rig.clock.tickCount() + 5, 1);
    rig.clock.sleeps.clear();
    rs->ReceiveFrame();
    ASSERT_FALSE(rig.clock.sleeps.empty()) << c.window;
    const std::uint32_t longest = *std::max_element(rig.clock.sleeps.begin(), rig.clock.sleeps.end());
    EXPECT_EQ(longest <= link::PortWait::kPumpIntervalMs, c.longestWithinPace) << c.window << ": " << longest;
    rs->RxPosition = 5;
    for (std::uint8_t expected : payload) EXPECT_EQ(rs->ReadByte(), expected) << c.window;
  }
}

TEST(Transact, RepliesAreCheckedInOrder) {
  Bytes busyWithBadChecksum = reply({}, 255);
  busyWithBadChecksum.back() ^= 1;
  struct Case {
    const char* name;
    Bytes reply;
    const char* message;
  };
  const Case cases[] = {
      {"bad checksum", {0x06, 0xF4, 0x01, 0x00, 0x00, 0x00}, "RS232. Ошибка обмена.(0)"},
      {"header all zero", {0x06, 0x00, 0x00, 0x00, 0x00, 0xFA}, "RS232. Ошибка обмена.(4)"},
      {"busy",
       {0x06, 0xF4, 0x01, 0x00, 0xFF, 0x06},
       "Устройство занято. Возможно, оно находится в режиме местного управления."},
      {"busy with bad checksum", busyWithBadChecksum, "RS232. Ошибка обмена.(0)"},
      {"length byte 5", {0x05, 0xF4, 0x01, 0x00, 0x00, 0x06}, kNoConnection},
  };
  for (const auto& c : cases) {
    LinkRig rig;
    rig.line.scriptReplies({c.reply, c.reply, c.reply});
    auto rs = rig.openLink(0);
    EXPECT_EQ(failureOf(*rs), c.message) << c.name;
    EXPECT_EQ(rig.line.writes.size(), 3u) << c.name;
  }
}

TEST(Transact, RetriesTwiceFiftyMillisecondsApartWithTheSameFrame) {
  LinkRig rig;
  rig.line.scriptReplies({std::nullopt, Bytes{0x06, 0, 0, 0, 0, 0xFA}, reply({9})});
  auto rs = rig.openLink(0);
  rs->Command(BootAddress, Identify);
  EXPECT_EQ(rs->RxPosition, 5);
  EXPECT_EQ(rs->ReadByte(), 9);
  EXPECT_EQ(rig.line.writes, std::vector<Bytes>(3, kIdentifyRequest));
  EXPECT_EQ(std::count(rig.clock.sleeps.begin(), rig.clock.sleeps.end(), 50u), 2);
}

TEST(Transact, ThirdFailureLeavesWithItsOwnMessage) {
  LinkRig rig;
  rig.line.scriptReplies({std::nullopt, std::nullopt, reply({}, 255)});
  auto rs = rig.openLink(0);
  EXPECT_EQ(failureOf(*rs), "Устройство занято. Возможно, оно находится в режиме местного управления.");
  EXPECT_EQ(std::count(rig.clock.sleeps.begin(), rig.clock.sleeps.end(), 50u), 2);
  rig.line.scriptReplies({reply({})});
  EXPECT_EQ(failureOf(*rs), "") << "the link is ready for the next command";
}

TEST(Transact, Rs485RaisesRtsAndPriorityAroundSendingAndTheEcho) {
  LinkRig rig;
  rig.line.echo = true;
  rig.line.scriptReplies({reply({})});
  auto rs = rig.openLink(2);
  rig.line.events.clear();
  rs->Command(BootAddress, Identify);
  EXPECT_EQ(rig.line.events, (std::vector<std::string>{"rts+", "purge-rx", "purge-tx", "write", "rts-"}));
  EXPECT_EQ(rig.priority.events, (std::vector<std::string>{"raise", "restore"}));
  EXPECT_EQ(rig.priority.level.process, 0) << "priority put back";
  EXPECT_EQ(rig.clock.sleeps.front(), 2u) << "pause before the first attempt";
}

// What the trace is told, in order.
class RecordingObserver : public FrameObserver {
 public:
  void frameSent(std::span<const std::uint8_t> frame) override {
    events.push_back("sent " + std::to_string(frame.size()));
  }
  void frameReceived(std::span<const std::uint8_t> frame) override {
    events.push_back("received " + std::to_string(frame.size()));
  }
  void rtsDropped(std::int32_t msAfterFrameEnd) override { events.push_back("rts " + std::to_string(msAfterFrameEnd)); }
  std::vector<std::string> events;
};

// RTS stays up until the echo has been read: only the echo shows that the
// frame has left the adapter, whose own delays the program cannot see. The
// trace learns how long after the frame's end on the wire (6 bytes of 11
// bits at 19200 baud: 4 ms from the write) RTS fell.
TEST(Transact, Rs485DropsRtsOnceTheEchoIsReadAndTellsHowLongAfterTheFrame) {
  struct Case {
    const char* line;
    std::uint32_t echoAfterWriteMs;
    const char* rts;
  };
  for (const Case& c : {
           Case{"an adapter that passes bytes on at once", 4, "rts 0"},
           Case{"an FTDI adapter with its timer at 16 ms", 20, "rts 16"},
           Case{"a pseudo-terminal, which echoes as it is written", 0, "rts -4"},
       }) {
    LinkRig rig;
    RecordingObserver observer;
    rig.line.peer = [&](const Bytes& frame) {
      rig.line.deliverIn(frame, c.echoAfterWriteMs);
      rig.line.deliverIn(reply({}), c.echoAfterWriteMs + 1);  // a device that answers at once
    };
    auto rs = rig.openLink(2);
    rs->setFrameObserver(&observer);
    rig.line.events.clear();
    rs->Command(BootAddress, Identify);
    EXPECT_EQ(observer.events, (std::vector<std::string>{"sent 6", "received 6", c.rts, "received 6"})) << c.line;
    EXPECT_EQ(rig.line.events, (std::vector<std::string>{"rts+", "purge-rx", "purge-tx", "write", "rts-"})) << c.line;
    EXPECT_EQ(rig.line.writes, std::vector<Bytes>{kIdentifyRequest}) << c.line;
  }
}

TEST(Transact, Rs485GarbledEchoIsDroppedAndRtsStillFalls) {
  LinkRig rig;
  rig.line.peer = [&](const Bytes&) {
    rig.line.deliverIn({0x06, 0xF4, 0x01}, 0);  // an echo cut short
    rig.line.deliverIn(reply({5}), 260);
  };
  auto rs = rig.openLink(2);
  rs->Command(BootAddress, Identify);
  EXPECT_EQ(rs->ReadByte(), 5);
  EXPECT_EQ(rig.line.writes.size(), 1u);
  EXPECT_EQ(rig.priority.events, (std::vector<std::string>{"raise", "restore"}));
  EXPECT_EQ(std::count(rig.line.events.begin(), rig.line.events.end(), "rts-"), 1);
}

TEST(Transact, Rs485WithoutEchoTakesTheReplyForTheEcho) {
  LinkRig rig;
  rig.line.scriptReplies({reply({}), reply({}), reply({})});
  auto rs = rig.openLink(2);
  EXPECT_EQ(failureOf(*rs), kNoConnection);
  EXPECT_EQ(rig.line.writes.size(), 3u);
  EXPECT_EQ(rig.priority.events.size(), 6u);
}

TEST(Transact, PortTypesDifferInPauseAndEcho) {
  struct Case {
    std::uint8_t asked;
    std::uint8_t type;
    bool pause;
  };
  for (auto [asked, type, pause] : {Case{0, 0, false}, Case{1, 1, true}, Case{3, 0, false}}) {
    LinkRig rig;
    rig.line.scriptReplies({reply({})});
    auto rs = rig.openLink(asked);
    EXPECT_EQ(rs->PortType, type);
    rig.line.events.clear();
    rs->Command(BootAddress, Identify);
    EXPECT_EQ(rig.line.events, (std::vector<std::string>{"purge-rx", "purge-tx", "write"}));
    EXPECT_TRUE(rig.priority.events.empty());
    EXPECT_EQ(!rig.clock.sleeps.empty() && rig.clock.sleeps.front() == 2u, pause) << int(asked);
  }
}

TEST(Transact, LongestRequestIsWrittenWhole) {
  LinkRig rig;
  rig.line.scriptReplies({reply({})});
  auto rs = rig.openLink(0);
  rs->BeginCommand(BootAddress, WriteBuffer);
  for (int i = 0; i < 250; ++i) rs->AddByte(static_cast<std::uint8_t>(i));
  rs->Transact();
  ASSERT_EQ(rig.line.writes.size(), 1u);
  EXPECT_EQ(rig.line.writes[0].size(), 256u);
  EXPECT_EQ(rig.line.writes[0][0], 0);
}

TEST(Transact, ClosedPortRunsIntoTheReplyTimeout) {
  LinkRig rig;
  auto rs = rig.openLink(2);
  rs->SetPortOpen(false);
  EXPECT_EQ(failureOf(*rs), kNoConnection);
}

// A device that goes away mid-command fails it at once with LineLost: no
// second attempt, no time-out waited for, RTS and priority put back. A
// silent device, for contrast, still gets its three attempts.
TEST(LineLost, DeviceGoneFailsTheCommandAtOnceWithoutRetry) {
  struct Case {
    const char* name;
    std::uint8_t portType;
    std::optional<std::uint32_t> goneAfterWrite;  // ms; nullopt: never gone
    bool goneBefore;                              // the write itself fails
    std::size_t writes;
  };
  for (const auto& c :
       {Case{"during the reply", 0, 7, false, 1}, Case{"during the echo", 2, 0, false, 1},
        Case{"before the write", 2, std::nullopt, true, 1}, Case{"silent device", 2, std::nullopt, false, 3}}) {
    LinkRig rig;
    auto rs = rig.openLink(c.portType);
    rig.line.gone = c.goneBefore;
    rig.line.peer = [&](const Bytes&) {
      if (c.goneAfterWrite) rig.line.goneAt = rig.clock.tickCount() + *c.goneAfterWrite;
    };
    const std::uint32_t start = rig.clock.tickCount();
    std::optional<int> lostOn;
    try {
      rs->Command(BootAddress, Identify);
    } catch (const LineLost& lost) {
      lostOn = lost.comNumber();
      EXPECT_STREQ(lost.what(), "Адаптер COM1 отключён: связь с устройством потеряна.") << c.name;
    } catch (const LinkError& error) {
      EXPECT_STREQ(error.what(), kNoConnection) << c.name;
    }
    const bool lost = c.goneBefore || c.goneAfterWrite;
    EXPECT_EQ(lostOn, lost ? std::optional(1) : std::nullopt) << c.name;
    EXPECT_EQ(rs->lineLost(), lost) << c.name;
    EXPECT_EQ(rig.line.writes.size(), c.writes) << c.name;
    if (lost) {
      const std::uint32_t pause = c.portType ? TQV_RS::kPauseBeforeTransactMs : 0;
      EXPECT_EQ(rig.clock.tickCount(), start + pause + c.goneAfterWrite.value_or(0)) << c.name << ": no wait after";
    }
    if (c.goneBefore) {
      EXPECT_TRUE(rig.line.readDeadlines.empty()) << c.name << ": nothing waited for after a refused write";
    }
    if (c.portType == 2) {
      EXPECT_EQ(rig.line.events.back(), "rts-") << c.name;
    }
    EXPECT_EQ(rig.priority.level.process, 0) << c.name;
  }
}

// Once lost, the line stays lost: later commands fail before anything is
// written, until the port is opened again.
TEST(LineLost, LinkRemembersTheLossUntilThePortIsOpenedAgain) {
  LinkRig rig;
  auto rs = rig.openLink(0);
  rig.line.gone = true;
  EXPECT_THROW(rs->Command(BootAddress, Identify), LineLost);
  rig.line.gone = false;  // the adapter is back, but this handle is dead
  rig.line.scriptReplies({reply({7})});
  EXPECT_THROW(rs->Command(BootAddress, Identify), LineLost);
  EXPECT_EQ(rig.line.writes.size(), 1u) << "nothing sent on a lost line";
  rs->SetPortOpen(false);
  EXPECT_TRUE(rs->lineLost()) << "closing alone does not bring it back";
  rs->SetPortOpen(true);
  EXPECT_FALSE(rs->lineLost());
  rs->Command(BootAddress, Identify);
  EXPECT_EQ(rs->ReadByte(), 7);
}

}  // namespace
}  // namespace vortaboot::link
