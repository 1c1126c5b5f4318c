/*
 * Checks how parseSimOptions turns command-line words into a SimOptions. It covers the defaults,
 * both the "--name value" and "--name=value" spellings, the adapter and cable-pulling options,
 * fault and program-status rules with their selectors, ROM making, and how help outranks
 * everything else. Refusals arrive as OptionError, and refusalOf turns each into its message so
 * that one table can compare the exact texts.
 */
#include "sim/sim_options.h"

#include <gtest/gtest.h>

namespace vortaboot::sim {
namespace {

using Arguments = std::vector<std::string>;

// Returns the OptionError message, or an empty string when parsing succeeds, so a case that is
// wrongly accepted shows up as a text mismatch instead of ending the loop; other exception types
// are not caught.
std::string refusalOf(const Arguments& arguments) {
  try {
    parseSimOptions(arguments);
  } catch (const OptionError& error) {
    return error.what();
  }
  return "";
}

// With no words at all the device answers as type 0x2A, version 0x0104, on COM1 with echo and no
// pacing.
TEST(SimOptions, WithoutArgumentsServeAnEchoingDefaultDeviceOnCom1) {
  const SimOptions options = parseSimOptions({});
  EXPECT_FALSE(options.help);
  EXPECT_FALSE(options.makeRom);
  EXPECT_EQ(options.comNumber, 1);
  EXPECT_TRUE(options.echo);
  EXPECT_FALSE(options.paceBaud);
  EXPECT_EQ(options.device.identity.deviceType, 0x2A);
  EXPECT_EQ(options.device.identity.deviceVersion, 0x0104);
  EXPECT_EQ(options.device.silentPolls, 0u);
  EXPECT_FALSE(options.device.resetSettingsAfterLoad);
}

TEST(SimOptions, LineAndDeviceOptionsInBothSpellings) {
  // Mixes both spellings and both number bases: "--device-version=4660" is decimal 4660, which is
  // the 0x1234 checked below, and "--type 0x11" is hexadecimal.
  const SimOptions options = parseSimOptions({"--com", "7", "--no-echo", "--pace=19200", "--answer-after", "3",
                                              "--type", "0x11", "--device-version=4660", "--settings", "s.bin",
                                              "--program=p.bin", "--log", "l.txt", "--reset-after-load"});
  EXPECT_EQ(options.comNumber, 7);
  EXPECT_FALSE(options.echo);
  EXPECT_EQ(options.paceBaud, 19200u);
  EXPECT_EQ(options.device.silentPolls, 3u);
  EXPECT_EQ(options.device.identity.deviceType, 0x11);
  EXPECT_EQ(options.device.identity.deviceVersion, 0x1234);
  EXPECT_EQ(options.settingsFile, "s.bin");
  EXPECT_EQ(options.programFile, "p.bin");
  EXPECT_EQ(options.logFile, "l.txt");
  EXPECT_TRUE(options.device.resetSettingsAfterLoad);
}

TEST(SimOptions, AdapterModelAndCablePulling) {
  EXPECT_FALSE(parseSimOptions({}).adapter) << "no adapter unless asked for";
  EXPECT_FALSE(parseSimOptions({}).unplugAfter);
  // Any one adapter option creates the adapter model; the option not given keeps its default,
  // which is a 62-byte buffer here and a 16 ms latency for the buffer-only case below.
  // --replug-after takes fractional seconds.
  const SimOptions latency = parseSimOptions({"--adapter-latency", "4", "--unplug-after=12", "--replug-after", "0.5"});
  ASSERT_TRUE(latency.adapter);
  EXPECT_EQ(latency.adapter->latency, std::chrono::milliseconds(4));
  EXPECT_EQ(latency.adapter->bufferSize, 62u) << "an FTDI chip's";
  EXPECT_EQ(latency.unplugAfter, 12u);
  EXPECT_EQ(latency.replugAfterSeconds, 0.5);
  EXPECT_FALSE(latency.leaveAfterJobSeconds) << "a device stays on its jig unless asked";
  EXPECT_EQ(parseSimOptions({"--leave-after-job=1.5"}).leaveAfterJobSeconds, 1.5);
  const SimOptions buffer = parseSimOptions({"--adapter-buffer=8"});
  ASSERT_TRUE(buffer.adapter);
  EXPECT_EQ(buffer.adapter->latency, std::chrono::milliseconds(16)) << "the chip's default timer";
  EXPECT_EQ(buffer.adapter->bufferSize, 8u);
}

TEST(SimOptions, FaultRulesKeepTheirOrderAndSelectors) {
  const SimOptions options =
      parseSimOptions({"--fault", "busy@3", "--fault", "short@code=5", "--fault", "truncated@code=0x14:2"});
  const auto& faults = options.device.faults;
  ASSERT_EQ(faults.size(), 3u);
  EXPECT_EQ(faults[0].fault, ReplyFault::Busy);
  EXPECT_EQ(faults[0].when.code, std::nullopt);
  EXPECT_EQ(faults[0].when.ordinal, 3u);
  EXPECT_EQ(faults[1].fault, ReplyFault::ShortPayload);
  EXPECT_EQ(faults[1].when.code, 5);
  EXPECT_EQ(faults[1].when.ordinal, 0u);
  EXPECT_EQ(faults[2].fault, ReplyFault::Truncated);
  EXPECT_EQ(faults[2].when.code, 20);
  EXPECT_EQ(faults[2].when.ordinal, 2u);
}

TEST(SimOptions, EveryFaultKindHasItsName) {
  for (auto [name, fault] : {std::pair{"silent", ReplyFault::NoReply},
                             {"checksum", ReplyFault::BadChecksum},
                             {"header", ReplyFault::EmptyHeader},
                             {"busy", ReplyFault::Busy},
                             {"length", ReplyFault::ShortLength},
                             {"truncated", ReplyFault::Truncated},
                             {"short", ReplyFault::ShortPayload},
                             {"corrupt", ReplyFault::CorruptStore}}) {
    // Each kind is given with the smallest allowed ordinal, 1.
    const auto options = parseSimOptions({"--fault", std::string(name) + "@1"});
    EXPECT_EQ(options.device.faults.at(0).fault, fault) << name;
  }
}

TEST(SimOptions, ProgramStatusWithoutSelectorMeansEveryProgramPage) {
  // The value is FLAGS,CODE. The first rule has no selector and still comes out with code 20 and
  // ordinal 0, which is what the second rule spells out with code=20 before its ":2".
  const SimOptions options = parseSimOptions({"--program-status", "0x03,3", "--program-status", "0,1@code=20:2"});
  const auto& rules = options.device.programStatus;
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_EQ(rules[0].status.flags, 3);
  EXPECT_EQ(rules[0].status.resultCode, 3);
  EXPECT_EQ(rules[0].when.code, 20);
  EXPECT_EQ(rules[0].when.ordinal, 0u);
  EXPECT_EQ(rules[1].status.resultCode, 1);
  EXPECT_EQ(rules[1].when.ordinal, 2u);
}

TEST(SimOptions, MakeRomTakesPagesBaseAndIdentity) {
  // --type still sets the identity alongside --make-rom; the ROM takes its file, page count and
  // base from the other words.
  const SimOptions options =
      parseSimOptions({"--make-rom", "fw.rom", "--pages", "8", "--type", "7", "--base", "0x2000"});
  ASSERT_TRUE(options.makeRom);
  EXPECT_EQ(options.makeRom->file, "fw.rom");
  EXPECT_EQ(options.makeRom->pages, 8u);
  EXPECT_EQ(options.makeRom->base, 0x2000u);
  EXPECT_EQ(options.device.identity.deviceType, 7);
  // Without --base the ROM starts at 0x08004000, and a page count of 0 is accepted.
  EXPECT_EQ(parseSimOptions({"--make-rom", "fw.rom", "--pages", "0"}).makeRom->base, 0x08004000u);
}

// --help is reported even beside an unknown option, which alone would throw, and it turns
// --version off.
TEST(SimOptions, HelpWinsOverAnythingElse) {
  EXPECT_TRUE(parseSimOptions({"--bogus", "--help"}).help);
  EXPECT_TRUE(parseSimOptions({"-h"}).help);
  EXPECT_FALSE(parseSimOptions({"--version", "--help"}).version);
}

// The program's own version is a flag; the device's is a value option of
// another name, so neither can be taken for the other.
TEST(SimOptions, ProgramVersionAndDeviceVersionAreApart) {
  const SimOptions asked = parseSimOptions({"--com", "2", "--version"});
  EXPECT_TRUE(asked.version);
  const SimOptions device = parseSimOptions({"--device-version", "0x0200"});
  EXPECT_FALSE(device.version);
  EXPECT_EQ(device.device.identity.deviceVersion, 0x0200);
  // --version is a flag, so giving it a value is refused instead of being read as the device's
  // version.
  EXPECT_THROW(parseSimOptions({"--version=0x0200"}), OptionError);
}

// Each case must produce its exact message. For --com and --adapter-latency, an out-of-range
// number gets the generic range text, but 0 gets the option's own lower-bound text, so the range
// check runs first and the lower bound is checked separately.
TEST(SimOptions, RefusesWhatItCannotUse) {
  struct Case {
    Arguments arguments;
    std::string message;
  };
  for (const auto& [arguments, message] : {
           Case{{"--bogus"}, "неизвестный параметр \"--bogus\""},
           Case{{"--com"}, "--com: не указано значение"},
           Case{{"--adapter-latency", "0"}, "--adapter-latency: от 1 до 255 мс"},
           Case{{"--adapter-latency", "256"}, "--adapter-latency: ожидается число от 0 до 255, а не \"256\""},
           Case{{"--adapter-buffer", "0"}, "--adapter-buffer: буфер не меньше 1 байта"},
           Case{{"--unplug-after", "0"}, "--unplug-after: число запросов от 1"},
           Case{{"--replug-after", "1"}, "--replug-after имеет смысл только с --unplug-after"},
           Case{{"--unplug-after", "1", "--replug-after", "-1"},
                "--replug-after: ожидается число секунд от 0 до 86400, а не \"-1\""},
           Case{{"--unplug-after", "1", "--replug-after", "soon"},
                "--replug-after: ожидается число секунд от 0 до 86400, а не \"soon\""},
           Case{{"--com", "0"}, "--com: номер порта от 1 до 256"},
           Case{{"--com", "257"}, "--com: ожидается число от 0 до 256, а не \"257\""},
           Case{{"--type", "256"}, "--type: ожидается число от 0 до 255, а не \"256\""},
           Case{{"--device-version", "-1"}, "--device-version: ожидается число от 0 до 65535, а не \"-1\""},
           Case{{"--pace", "0"}, "--pace: скорость должна быть больше 0"},
           Case{{"--answer-after", "x"}, "--answer-after: ожидается число от 0 до 4294967295, а не \"x\""},
           Case{{"--fault", "melt@1"}, "--fault: неизвестный вид сбоя \"melt\""},
           Case{{"--fault", "busy"}, "--fault: после вида сбоя нужно @ и номер команды или code=КОД"},
           Case{{"--fault", "busy@0"}, "--fault: команды нумеруются с 1"},
           Case{{"--fault", "busy@code=5:0"}, "--fault: команды нумеруются с 1"},
           Case{{"--fault", "busy@code=300"}, "--fault: ожидается число от 0 до 255, а не \"300\""},
           Case{{"--program-status", "3"}, "--program-status: ожидается ФЛАГИ,КОД, а не \"3\""},
           Case{{"--pages", "2"}, "--pages и --base имеют смысл только с --make-rom"},
           Case{{"--make-rom", "fw.rom"}, "--make-rom: укажите число страниц, --pages N"},
       }) {
    // The first word names the failing case in the test output.
    EXPECT_EQ(refusalOf(arguments), message) << arguments.at(0);
  }
}

}  // namespace
}  // namespace vortaboot::sim
