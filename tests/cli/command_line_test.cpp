/*
 * Checks how ParseCommandLine turns arguments into a command line: which verbs take a file and
 * which options, how `--line` maps to a numeric portType, and what `--port` accepts (numbers, COM
 * names, device paths, lists, `all` and USB identities). Mistakes must throw UsageError, and slips
 * of spelling carry a suggestion in the message. Options may come before or after the file. A
 * later `--port` replaces an earlier one. `--` ends the options. HelpText must name every command,
 * option and the exit statuses.
 */
#include "cli/command_line.h"

#include <gtest/gtest.h>

namespace vortaboot::cli {
namespace {

using Arguments = std::vector<std::string>;

// Options are accepted both as a separate argument (`--port 3`) and in the `--name=value` form
// (`--wait=2.5`).
TEST(CommandLine, JobCommandsTakeTheirFileAndOptions) {
  auto line = ParseCommandLine({"load-firmware", "new.rom", "--port", "3", "--wait=2.5", "--trace"});
  EXPECT_EQ(line.verb, Verb::LoadFirmware);
  EXPECT_EQ(line.file, "new.rom");
  EXPECT_EQ(line.port, 3);
  EXPECT_EQ(line.waitSeconds, 2.5);
  EXPECT_TRUE(line.trace);

  line = ParseCommandLine({"read-settings", "--dir", "/tmp/x"});
  EXPECT_EQ(line.verb, Verb::ReadSettings);
  EXPECT_EQ(line.folder, "/tmp/x");
  // port and waitSeconds are optionals, so EXPECT_FALSE here asserts they stay empty when the
  // option is not given.
  EXPECT_FALSE(line.port);
  EXPECT_FALSE(line.waitSeconds);

  // An option may come before the file; the file is still the one positional argument.
  EXPECT_EQ(ParseCommandLine({"write-settings", "--port=32", "a.pset"}).file, "a.pset");
  EXPECT_EQ(ParseCommandLine({"ports"}).verb, Verb::Ports);
  EXPECT_EQ(ParseCommandLine({"info", "x.rom"}).verb, Verb::Info);
  // `--help` after a verb turns the whole line into Help rather than being a usage error.
  EXPECT_EQ(ParseCommandLine({"read-settings", "--help"}).verb, Verb::Help);
  EXPECT_EQ(ParseCommandLine({"--version"}).verb, Verb::Version);
}

TEST(CommandLine, LineKindIsTheLinksPortType) {
  // Without `--line` the type is 2, the same as `--line rs485`; `rs485-no-echo` gives 1 and
  // `rs232` gives 0.
  EXPECT_EQ(ParseCommandLine({"read-settings"}).portType, 2) << "RS-485 with echo unless told otherwise";
  EXPECT_EQ(ParseCommandLine({"read-settings", "--line", "rs485"}).portType, 2);
  EXPECT_EQ(ParseCommandLine({"load-firmware", "a.rom", "--line=rs485-no-echo"}).portType, 1);
  EXPECT_EQ(ParseCommandLine({"write-settings", "a.pset", "--line", "rs232"}).portType, 0);
}

TEST(CommandLine, MistakesAreUsageErrors) {
  // Covered here: no verb or an unknown one, a missing or extra file, `--port` out of range or
  // with trailing text, and duplicate or empty list items. Also an option given to a command that
  // does not take it (`--dir` for load-firmware, `--port` for info, ports and journal), a
  // non-positive or non-finite `--wait`, and a `--last` that is zero or not a number. 257 is
  // refused while 256 is taken in the next test, so a port number must lie in 1..256.
  const Arguments mistakes[] = {
      {},
      {"flash"},
      {"load-firmware"},
      {"load-firmware", "a.rom", "b.rom"},
      {"read-settings", "extra"},
      {"read-settings", "--port"},
      {"read-settings", "--port", "0"},
      {"read-settings", "--port", "257"},
      {"read-settings", "--port", "1000"},
      {"read-settings", "--port", "3x"},
      {"read-settings", "--port", "-1"},
      {"read-settings", "--wait", "0"},
      {"read-settings", "--wait", "soon"},
      {"read-settings", "--wait", "inf"},
      {"read-settings", "--trace=yes"},
      {"load-firmware", "a.rom", "--dir", "x"},
      {"info", "a.rom", "--port", "1"},
      {"ports", "--verbose"},
      {"read-settings", "--verify"},
      {"read-settings", "--port", "1,1"},
      {"read-settings", "--port", "1,"},
      {"read-settings", "--port", "1,257"},
      {"read-settings", "--port", "usb:"},
      {"read-settings", "--port", "usb-path:"},
      {"read-settings", "--port", "usb:A1,usb:A1"},
      {"read-settings", "--port", "usb:A1,"},
      {"ports", "--port", "usb:A1"},
      {"read-settings", "--port", "COM"},
      {"read-settings", "--json=yes"},
      {"journal", "--last", "0"},
      {"journal", "--last", "000"},
      {"journal", "--last", "-5"},
      {"journal", "--last", "x"},
      {"journal", "--port", "1"},
      {"upgrade"},
      {"read-settings", "-x"},
      {"read-settings", "--line", "rs422"},
      {"read-settings", "--line"},
      {"info", "a.rom", "--line", "rs232"},
  };
  for (const auto& arguments : mistakes) {
    std::string shown;
    for (const auto& a : arguments) shown += a + " ";
    // shown joins the arguments with spaces so that a case that parses without throwing names
    // itself.
    EXPECT_THROW(ParseCommandLine(arguments), UsageError) << shown;
  }
}

TEST(CommandLine, PortIsANumberAComNameADevicePathAListOrAll) {
  struct Case {
    const char* text;
    std::optional<int> port;
    std::string device;
    std::vector<int> ports;
    bool all;
  };
  // For each text exactly one of port, portDevice, ports and allPorts is set. The COM prefix is
  // matched in any case ("com32"), and only the first item of a list carries it ("COM3,4" gives
  // {3, 4}).
  for (const auto& [text, port, device, ports, all] : {
           Case{"7", 7, "", {}, false},
           Case{"COM7", 7, "", {}, false},
           Case{"com32", 32, "", {}, false},
           Case{"COM33", 33, "", {}, false},
           Case{"256", 256, "", {}, false},
           Case{"/dev/serial/by-id/usb-FTDI-if00-port0",
                std::nullopt,
                "/dev/serial/by-id/usb-FTDI-if00-port0",
                {},
                false},
           Case{"1,2,5", std::nullopt, "", {1, 2, 5}, false},
           Case{"COM3,4", std::nullopt, "", {3, 4}, false},
           Case{"all", std::nullopt, "", {}, true},
       }) {
    // upgrade is used because it takes both a file and `--port`.
    const auto line = ParseCommandLine({"upgrade", "a.rom", "--port", text});
    EXPECT_EQ(line.port, port) << text;
    EXPECT_EQ(line.portDevice, device) << text;
    EXPECT_EQ(line.ports, ports) << text;
    EXPECT_EQ(line.allPorts, all) << text;
  }
  // The second `--port` replaces the first wholly, so the list {1, 2} from the first is gone and
  // only port 3 remains.
  const auto last = ParseCommandLine({"read-settings", "--port", "1,2", "--port", "3"});
  EXPECT_EQ(last.port, 3) << "the last --port counts";
  EXPECT_TRUE(last.ports.empty());
}

// Identities are kept as given, to be looked up among the ports only when
// the job starts; numbers beside them stay numbers.
TEST(CommandLine, PortMayNameTheAdapterBySerialNumberOrUsbPath) {
  using By = platform::PortIdentity::By;
  struct Case {
    const char* text;
    std::vector<std::pair<By, std::string>> identities;
    std::vector<int> ports;
  };
  // Identities keep their order and their kind, and plain numbers go to ports instead.
  // "usb:A1,usb-path:A1" is not a duplicate because the kinds differ, while "usb:A1,usb:A1" is
  // refused.
  for (const auto& [text, identities, ports] : {
           Case{"usb:A10KXYZ1", {{By::SerialNumber, "A10KXYZ1"}}, {}},
           Case{"usb-path:1-2.3", {{By::UsbLocation, "1-2.3"}}, {}},
           Case{"usb:A1,usb:B2", {{By::SerialNumber, "A1"}, {By::SerialNumber, "B2"}}, {}},
           Case{"3,usb-path:1-4,usb:A1", {{By::UsbLocation, "1-4"}, {By::SerialNumber, "A1"}}, {3}},
           Case{"usb:A1,usb-path:A1", {{By::SerialNumber, "A1"}, {By::UsbLocation, "A1"}}, {}},
       }) {
    const auto line = ParseCommandLine({"read-settings", "--port", text});
    std::vector<std::pair<By, std::string>> got;
    for (const auto& identity : line.portIdentities) got.emplace_back(identity.by, identity.value);
    EXPECT_EQ(got, identities) << text;
    EXPECT_EQ(line.ports, ports) << text;
    EXPECT_FALSE(line.port) << text;
    EXPECT_TRUE(line.portDevice.empty()) << text;
  }
  // A later numeric `--port` clears the identities given by an earlier one.
  EXPECT_TRUE(ParseCommandLine({"read-settings", "--port", "usb:A1", "--port", "2"}).portIdentities.empty())
      << "the last --port counts";
  EXPECT_TRUE(ParseCommandLine({"ports", "--json"}).json);
}

TEST(CommandLine, FlagsBelongToTheirCommands) {
  // upgrade verifies without being asked; write-settings only with `--verify`, and read-settings
  // refuses the flag.
  EXPECT_TRUE(ParseCommandLine({"upgrade", "a.rom"}).verify) << "upgrade always verifies";
  EXPECT_FALSE(ParseCommandLine({"write-settings", "a.pset"}).verify);
  EXPECT_TRUE(ParseCommandLine({"write-settings", "a.pset", "--verify"}).verify);
  const auto quiet = ParseCommandLine({"load-firmware", "-q", "--json", "a.rom"});
  EXPECT_TRUE(quiet.quiet);
  EXPECT_TRUE(quiet.json);
  EXPECT_EQ(ParseCommandLine({"journal", "--last", "5"}).last, 5u);
  EXPECT_EQ(ParseCommandLine({"journal", "--last", "1000000"}).last, 1000000u) << "any positive count";
  // Leading zeros are allowed ("007" gives 7), yet "000" is refused because its value is zero.
  EXPECT_EQ(ParseCommandLine({"journal", "--last", "007"}).last, 7u);
  // A count too large for size_t is taken as SIZE_MAX instead of being refused.
  EXPECT_EQ(ParseCommandLine({"journal", "--last", "99999999999999999999999"}).last, SIZE_MAX) << "all there are";
  // With no `--last` the count is 20.
  EXPECT_EQ(ParseCommandLine({"journal"}).last, 20u);
}

TEST(CommandLine, DoubleDashEndsTheOptions) {
  // After `--` every argument is positional, even one that looks like an option.
  EXPECT_EQ(ParseCommandLine({"write-settings", "--", "--odd.pset"}).file, "--odd.pset");
  EXPECT_EQ(ParseCommandLine({"write-settings", "--", "-q"}).file, "-q");
  // `--help` after `--` is a file name, so the verb stays WriteSettings.
  EXPECT_EQ(ParseCommandLine({"write-settings", "--", "--help"}).verb, Verb::WriteSettings);
  EXPECT_FALSE(ParseCommandLine({"write-settings", "--", "-q"}).quiet);
}

TEST(CommandLine, SlipsGetASuggestion) {
  struct Case {
    Arguments arguments;
    // The suggestion is matched as the phrase "возможно, имелось в виду X?" in the message.
    const char* suggestion;  // empty: none
  };
  for (const auto& [arguments, suggestion] : {
           // Both verbs and options get suggestions, and "write" leads to "write-settings".
           // "flash" and "--xyzzy" must get none.
           Case{{"upgarde", "a.rom"}, "upgrade"},
           Case{{"jurnal"}, "journal"},
           Case{{"write", "a.pset"}, "write-settings"},
           Case{{"flash"}, ""},
           Case{{"read-settings", "--dri", "x"}, "--dir"},
           Case{{"write-settings", "a.pset", "--verfy"}, "--verify"},
           Case{{"read-settings", "--wiat", "1"}, "--wait"},
           Case{{"read-settings", "--xyzzy"}, ""},
       }) {
    try {
      ParseCommandLine(arguments);
      // ADD_FAILURE records the failure but lets the loop go on to the next case.
      ADD_FAILURE() << arguments[0] << " was accepted";
    } catch (const UsageError& error) {
      const std::string message = error.what();
      const std::string expected = std::string("возможно, имелось в виду ") + suggestion + "?";
      // *suggestion is false for an empty string, which marks a case where no suggestion may
      // appear at all.
      if (*suggestion) {
        EXPECT_NE(message.find(expected), std::string::npos) << message;
      } else {
        EXPECT_EQ(message.find("возможно"), std::string::npos) << message;
      }
    }
  }
}

TEST(CommandLine, HelpNamesEveryCommandAndExitStatus) {
  const std::string help = HelpText();
  // The exit statuses 130, 129 and 143 must appear in the help, next to every verb, every option
  // and the `rs485-no-echo` line kind.
  for (const char* text : {"ports",         "read-settings", "load-firmware", "write-settings",
                           "upgrade",       "info",          "journal",       "--port",
                           "--dir",         "--wait",        "--trace",       "--line",
                           "rs485-no-echo", "--verify",      "--json",        "--quiet",
                           "--last",        "130",           "129",           "143"}) {
    EXPECT_NE(help.find(text), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace vortaboot::cli
