// The station file: slot names tied to adapters, read as an operator
// writes it, and refused with a reason wherever a slot could not work.

#include "cli/station_file.h"

#include <gtest/gtest.h>

#include <fstream>

#include "cli/command_line.h"
#include "temp_folder.h"

namespace vortaboot::cli {
namespace {

using By = platform::PortIdentity::By;

// Lines starting with ';' or '#' are skipped, as are CRLF endings and keys outside the slots
// section. The section header matches even in another case. Of the three slot lines only two
// count, because "JIG-1" repeats "jig-1" and the first one is kept. The prefix picks the adapter
// kind: "usb:" gives a serial number and "usb-path:" a USB location, and the text after the prefix
// is the value.
TEST(StationFile, SlotsInFileOrderWithTheirAdapters) {
  const auto slots = ParseStationFile(
      "; the left bench\r\n[general]\r\nname = left\r\n[Slots]\r\njig-1 = usb:A10KXYZ1\r\n# spare\r\n"
      "jig_2=usb-path:1-2.3\r\nJIG-1 = usb:OTHER\r\n",
      "bench.ini");
  ASSERT_EQ(slots.size(), 2u) << "a name repeated in another case is the same key, and the first counts";
  EXPECT_EQ(slots[0].name, "jig-1");
  EXPECT_EQ(slots[0].adapter.by, By::SerialNumber);
  EXPECT_EQ(slots[0].adapter.value, "A10KXYZ1");
  EXPECT_EQ(slots[1].name, "jig_2");
  EXPECT_EQ(slots[1].adapter.by, By::UsbLocation);
  EXPECT_EQ(slots[1].adapter.value, "1-2.3");
}

// Each case gives a text and a part that its refusal must contain, and every message must also
// begin with the file name passed as the second argument. The name cases reject a path, a space
// and non-Latin letters. The length case has 26 letters and 7 digits, 33 characters against the
// limit of 32. The last case rejects an adapter that a later slot reuses, even with another slot
// between them.
TEST(StationFile, RefusesWhatCouldNotMakeAWorkingSlot) {
  struct Case {
    const char* text;
    const char* problem;
  };
  const Case cases[] = {
      {"[general]\nname = x\n", "в разделе [slots] нет ни одного гнезда"},
      {"[slots]\n", "в разделе [slots] нет ни одного гнезда"},
      {"[slots]\njig-1 = COM3\n", "[slots] jig-1: ожидается адаптер usb:"},
      {"[slots]\njig-1 = usb:\n", "[slots] jig-1: ожидается адаптер usb:"},
      {"[slots]\njig-1 =\n", "[slots] jig-1: ожидается адаптер usb:"},
      {"[slots]\n../up = usb:A1\n", "имя гнезда - латинские буквы"},
      {"[slots]\nCOM 1 = usb:A1\n", "имя гнезда - латинские буквы"},
      {"[slots]\nгнездо = usb:A1\n", "имя гнезда - латинские буквы"},
      {"[slots]\nabcdefghijklmnopqrstuvwxyz0123456 = usb:A1\n", "не длиннее 32"},
      {"[slots]\na = usb:A1\nb = usb-path:1-2\nc = usb:A1\n", "[slots] c: адаптер usb:A1 уже у гнезда a"},
  };
  for (const auto& c : cases) {
    try {
      ParseStationFile(c.text, "bench.ini");
      // This is reached only when parsing did not throw; an exception of a type other than
      // UsageError is not caught here and fails the test by itself.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const UsageError& error) {
      EXPECT_NE(std::string(error.what()).find(c.problem), std::string::npos) << error.what();
      EXPECT_TRUE(std::string(error.what()).starts_with("bench.ini")) << error.what();
    }
  }
}

// A folder and a missing path are both refused with UsageError rather than read as empty, while
// the file written next is parsed into its one slot.
TEST(StationFile, OnlyARegularFileIsRead) {
  testing::TempFolder folder;
  EXPECT_THROW(ReadStationFile(folder.path()), UsageError) << "a folder";
  EXPECT_THROW(ReadStationFile(folder / "no-such-station.ini"), UsageError);
  // The unnamed stream is flushed and closed at the end of this statement, before the file is
  // read.
  std::ofstream(folder / "bench.ini") << "[slots]\njig-1 = usb:A1\n";
  EXPECT_EQ(ReadStationFile(folder / "bench.ini").size(), 1u);
}

}  // namespace
}  // namespace vortaboot::cli
