/*
 * Tests how TQV_RS finds, opens, reopens and picks serial ports, with LinkRig scripting which port
 * numbers are present, what the line driver does and what the UI receives. Each test builds a rig
 * from a set of present ports and constructs TQV_RS from rig.environment(); the constructor
 * already scans and chooses a port. The tests then drive OpenPort, SetPortOpen, SetBaudRate,
 * SelectPort or LoadFromIni/SaveToIni. They check PortNumber, PortHandle, OpenError and the
 * records the rig keeps in ports.opens, line.events and ui.errors.
 */
#include <gtest/gtest.h>

#include "link_fixture.h"
#include "platform/ini_file.h"
#include "temp_folder.h"

namespace vortaboot::link {
namespace {

using testing::LinkRig;

TEST(SerialPortBase, NoPortAtAllIsReportedOnceAtCreationAndAgainWhenAPortIsAsked) {
  LinkRig rig(std::set<int>{});
  TQV_RS rs(rig.environment());
  EXPECT_EQ(rs.PortNumber, 0);
  EXPECT_EQ(rig.ui.errors, std::vector<std::string>{"Нет свободного COM-порта!"});
  EXPECT_EQ(rs.SectionName, "RS232");

  // With no port present, asking for one shows the error a second time, keeps PortNumber at 0 and
  // makes no open attempt.
  rs.OpenPort(5);
  EXPECT_EQ(rs.PortNumber, 0);
  EXPECT_EQ(rig.ui.errors.size(), 2u);
  EXPECT_TRUE(rig.ports.opens.empty());

  rs.OpenPort(0);  // no current port: nothing happens, nothing is shown
  // SetPortOpen(true) with PortNumber 0 likewise opens nothing and adds no message.
  rs.SetPortOpen(true);
  EXPECT_EQ(rig.ui.errors.size(), 2u);
  EXPECT_TRUE(rig.ports.opens.empty());
}

TEST(SerialPortBase, ScanMarksExactlyThePortsFound) {
  LinkRig rig({1, 3});
  TQV_RS rs(rig.environment());
  EXPECT_EQ(rs.ScanPorts(), 2);
  // Ports 1 to 32 are checked one by one, and only 1 and 3 may be marked; the scan returns 2 and
  // PortNumber ends at 1.
  for (int n = 1; n <= 32; ++n) EXPECT_EQ(rs.PortAvailable[n], n == 1 || n == 3) << n;
  EXPECT_EQ(rs.PortNumber, 1);
}

TEST(SerialPortBase, UnavailablePortFallsBackToTheLowestAvailable) {
  LinkRig rig({3, 7});
  TQV_RS rs(rig.environment());
  // Neither 5 nor 33 is present, so both land on 3, the lowest present port; 7 is present and is
  // kept. Every case records an open of the resulting port and leaves a handle, with no error
  // shown.
  for (int asked : {5, 33, 7}) {
    rs.OpenPort(asked);
    EXPECT_EQ(rs.PortNumber, asked == 7 ? 7 : 3) << asked;
    EXPECT_EQ(rig.ports.opens.back(), rs.PortNumber);
    EXPECT_TRUE(rs.PortHandle);
  }
  EXPECT_TRUE(rig.ui.errors.empty());
}

TEST(SerialPortBase, OpenAppliesLineSettingsThenDtrThenPurges) {
  LinkRig rig;
  TQV_RS rs(rig.environment());
  // Every field is preset to a value different from what open sets, so each assertion shows that
  // open overwrote it.
  rig.line.lineState = {9600, 7, platform::Parity::Even, 1};
  rs.SetPortOpen(true);
  EXPECT_EQ(rig.line.lineState.baudRate, 115200u);
  EXPECT_EQ(rig.line.lineState.byteSize, 8);
  EXPECT_EQ(rig.line.lineState.parity, platform::Parity::None);
  EXPECT_EQ(rig.line.lineState.stopBits, 2);
  EXPECT_EQ(rig.line.events, (std::vector<std::string>{"open", "dtr+", "purge-rx"}));
}

TEST(SerialPortBase, BaudRateSetWhileClosedIsAppliedAtTheNextOpen) {
  LinkRig rig;
  TQV_RS rs(rig.environment());
  // While closed, the rate is only stored in BaudRate and no port is opened; the next open applies
  // 19200 instead of 115200.
  rs.SetBaudRate(19200);
  EXPECT_EQ(rs.BaudRate, 19200u);
  EXPECT_TRUE(rig.ports.opens.empty());
  rs.SetPortOpen(true);
  EXPECT_EQ(rig.line.lineState.baudRate, 19200u);
}

TEST(SerialPortBase, BaudRateHoldsWhatTheDriverAccepted) {
  LinkRig rig;
  TQV_RS rs(rig.environment());
  rs.SetPortOpen(true);
  // Once the port is open, BaudRate mirrors what the scripted driver kept.
  rs.SetBaudRate(12345);  // refused: the driver keeps 115200
  EXPECT_EQ(rs.BaudRate, 115200u);
}

TEST(SerialPortBase, ReopeningAnOpenPortDiscardsWaitingBytes) {
  LinkRig rig;
  TQV_RS rs(rig.environment());
  rs.SetPortOpen(true);
  rig.line.deliverIn({1, 2, 3}, 0);
  // Reopening an open port closes it and opens it again, and the open's receive purge drops the
  // three bytes that were waiting.
  rs.SetPortOpen(true);
  EXPECT_EQ(rig.line.pending(), 0u);
  EXPECT_EQ(rig.line.events,
            (std::vector<std::string>{"open", "dtr+", "purge-rx", "close", "open", "dtr+", "purge-rx"}));
  rs.SetPortOpen(false);
  EXPECT_FALSE(rs.PortHandle);
  EXPECT_EQ(rig.line.events.back(), "close");
}

// A port that cannot be opened stays closed; the link shows nothing itself
// but keeps the reason, in words the user can act on, for the job to report.
TEST(SerialPortBase, PortThatCannotBeOpenedStaysClosedWithItsReasonKept) {
  struct Case {
    platform::OpenFailure failure;
    const char* says;
  };
  const Case cases[] = {
      {platform::OpenFailure::Busy, "занят другой программой"},
      {platform::OpenFailure::PermissionDenied, "группу dialout"},
      {platform::OpenFailure::Gone, "отключён"},
      {platform::OpenFailure::NotATerminal, "не последовательный порт"},
      {platform::OpenFailure::Other, "не открывается: scripted"},
  };
  // Each failure gets a fresh rig with port 2 listed but refusing to open. Unlike an absent port,
  // there is no fallback: PortNumber stays 2 with no handle. OpenError names the port as "COM2
  // (scripted2)" and carries the failure's phrase.
  for (const auto& c : cases) {
    LinkRig rig;
    rig.ports.present.insert(2);  // listed, but opening it fails
    rig.ports.refusal = c.failure;
    TQV_RS rs(rig.environment());
    rs.OpenPort(2);
    EXPECT_EQ(rs.PortNumber, 2);
    EXPECT_FALSE(rs.PortHandle);
    EXPECT_TRUE(rig.ui.errors.empty());
    EXPECT_NE(rs.OpenError.find("COM2 (scripted2)"), std::string::npos) << rs.OpenError;
    EXPECT_NE(rs.OpenError.find(c.says), std::string::npos) << rs.OpenError;
  }
}

// The reason left by the failed open of port 2 is emptied once port 1 opens.
TEST(SerialPortBase, ReasonIsClearedByTheNextOpen) {
  LinkRig rig;
  rig.ports.present.insert(2);
  TQV_RS rs(rig.environment());
  rs.OpenPort(2);
  ASSERT_FALSE(rs.OpenError.empty());
  rs.OpenPort(1);
  EXPECT_TRUE(rs.PortHandle);
  EXPECT_EQ(rs.OpenError, "");
}

// answer is what the scripted dialog returns: nullopt for cancel, -1 for OK with no row, otherwise
// an index into the listed ports.
struct SelectCase {
  const char* name;
  std::optional<int> answer;
  int expectedPort;
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const SelectCase& c, std::ostream* out) { *out << c.name; }

class SelectPortTest : public ::testing::TestWithParam<SelectCase> {};

// The dialog lists only present ports, as COMn in ascending order, with the current port 3
// preselected at index 1. Index 2 picks COM12; cancel and -1 keep 3. In every case the resulting
// port is opened again.
TEST_P(SelectPortTest, ListsAvailablePortsAndReopensTheResultingPort) {
  LinkRig rig({1, 3, 12});
  TQV_RS rs(rig.environment());
  rs.OpenPort(3);
  rig.ui.portChoice = GetParam().answer;
  rs.SelectPort();
  EXPECT_EQ(rig.ui.dialogItems, (std::vector<std::string>{"COM1", "COM3", "COM12"}));
  EXPECT_EQ(rig.ui.dialogSelected, 1);
  EXPECT_EQ(rs.PortNumber, GetParam().expectedPort);
  EXPECT_TRUE(rs.PortHandle);
  EXPECT_EQ(rig.ports.opens.back(), GetParam().expectedPort);
}

INSTANTIATE_TEST_SUITE_P(Answers, SelectPortTest,
                         ::testing::Values(SelectCase{"OkOnCom12", 2, 12}, SelectCase{"Cancel", std::nullopt, 3},
                                           SelectCase{"OkWithNothingSelected", -1, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// Port 3 vanishes before the dialog, so no row is preselected, and with no choice made PortNumber
// falls to 1, the only port left.
TEST(SerialPortBase, SelectPortWithCurrentPortGoneSelectsNothing) {
  LinkRig rig({1, 3});
  TQV_RS rs(rig.environment());
  rs.OpenPort(3);
  rig.ports.present.erase(3);
  rig.ui.portChoice = -1;
  rs.SelectPort();
  EXPECT_EQ(rig.ui.dialogSelected, -1);
  EXPECT_EQ(rs.PortNumber, 1) << "the port kept must be one that exists";
}

// Port 4 exists at construction and is then removed. SelectPort shows only the no-port error and
// no dialog, and it leaves PortNumber at 4 with no handle.
TEST(SerialPortBase, SelectPortWithNoPortsShowsErrorAndNoDialog) {
  LinkRig rig({4});
  TQV_RS rs(rig.environment());
  rig.ports.present.clear();
  rs.SelectPort();
  EXPECT_EQ(rig.ui.dialogs, 0);
  EXPECT_EQ(rig.ui.errors, std::vector<std::string>{"Нет свободного COM-порта!"});
  EXPECT_EQ(rs.PortNumber, 4);
  EXPECT_FALSE(rs.PortHandle);
}

}  // namespace
}  // namespace vortaboot::link

namespace vortaboot::link {
namespace {

// The port number kept in the configuration file, through a real INI file.
struct ConfiguredPort : ::testing::Test {
  // The constructor body runs after the members are initialized, so the file path exists when
  // Port=5 is written into section RS232.
  ConfiguredPort() { testing::WriteFileText(file, "[RS232]\r\nPort=5\r\n"); }
  testing::TempFolder folder;
  // Declared after folder, so folder is already built when this initializer uses it.
  std::filesystem::path file = folder / "vortaboot.ini";
};

// Configured port 5 is absent, so loading opens 3, the lowest present port, and saving writes 3
// back over 5.
TEST_F(ConfiguredPort, UnavailablePortFallsBackToTheLowestAndIsSavedAsSuch) {
  LinkRig rig({3, 7});
  TQV_RS rs(rig.environment());
  platform::IniFile ini(file);
  rs.LoadFromIni(ini);
  EXPECT_EQ(rs.PortNumber, 3);
  EXPECT_TRUE(rs.PortHandle) << "loading opens the port";
  rs.SaveToIni(ini);
  EXPECT_EQ(ini.ReadInteger("RS232", "Port", -1), 3);
}

// One error comes from construction and one from loading. Saving writes 0, which the default of -1
// tells apart from a missing key.
TEST_F(ConfiguredPort, NoPortAtAllIsReportedAgainAndSavedAsZero) {
  LinkRig rig(std::set<int>{});
  TQV_RS rs(rig.environment());
  platform::IniFile ini(file);
  rs.LoadFromIni(ini);
  EXPECT_EQ(rig.ui.errors, std::vector<std::string>(2, "Нет свободного COM-порта!"));
  rs.SaveToIni(ini);
  EXPECT_EQ(ini.ReadInteger("RS232", "Port", -1), 0);
}

}  // namespace
}  // namespace vortaboot::link
