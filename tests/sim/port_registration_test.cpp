/*
 * Checks PortRegistration, which links a name comN in a ports folder to a terminal path for as
 * long as the object lives. The constructor creates missing folders, replaces a dangling link and
 * keeps a link already pointing to its own terminal. It throws RegistrationError rather than touch
 * a regular file, a link to an existing file, or a link to another live pseudo-terminal. The
 * destructor removes the link only if it still points where it was set.
 */
#include "sim/port_registration.h"

#include <gtest/gtest.h>

#include "platform/pseudo_terminal.h"
#include "temp_folder.h"

namespace vortaboot::sim {
namespace {

namespace fs = std::filesystem;
using vortaboot::testing::TempFolder;
using vortaboot::testing::WriteFileText;

TEST(PortRegistration, LinksComNToTheDeviceWhileItLives) {
  TempFolder folder;
  // Neither folder exists yet; the registration must create both.
  const fs::path ports = folder / "new" / "ports";
  {
    PortRegistration registration(ports, 5, "/dev/pts/77");
    EXPECT_EQ(fs::read_symlink(ports / "com5"), "/dev/pts/77");
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(ports / "com5")));
}

TEST(PortRegistration, ReplacesWhatAnEarlierSimulatorLeftBehind) {
  // Both targets are missing, one even its folder, so the links dangle.
  for (const std::string leftOver : {"gone-terminal", "gone/device"}) {
    TempFolder folder;
    fs::create_symlink(folder / leftOver, folder / "com1");
    PortRegistration registration(folder.path(), 1, "/dev/pts/42");
    EXPECT_EQ(fs::read_symlink(folder / "com1"), "/dev/pts/42") << leftOver;
  }
}

TEST(PortRegistration, LeavesSomebodyElsesPortAlone) {
  TempFolder folder;
  WriteFileText(folder / "their-device", "");
  fs::create_symlink(folder / "their-device", folder / "com1");
  WriteFileText(folder / "com2", "");
  // com1 links to an existing file and com2 is a regular file; both are refused and left exactly
  // as they were.
  EXPECT_THROW(PortRegistration(folder.path(), 1, "/dev/pts/42"), RegistrationError);
  EXPECT_THROW(PortRegistration(folder.path(), 2, "/dev/pts/42"), RegistrationError);
  EXPECT_EQ(fs::read_symlink(folder / "com1"), folder / "their-device");
  EXPECT_TRUE(fs::is_regular_file(folder / "com2"));
}

// A second simulator on the same number must not take over the first one's
// port, nor remove its link when it ends.
TEST(PortRegistration, RefusesTheLiveTerminalOfAnotherSimulator) {
  TempFolder folder;
  platform::PseudoTerminal running;
  fs::create_symlink(running.slaveName(), folder / "com1");
  // The other simulator's terminal is still open, so its link must stay in place.
  EXPECT_THROW(PortRegistration(folder.path(), 1, "/dev/pts/999998"), RegistrationError);
  EXPECT_EQ(fs::read_symlink(folder / "com1"), running.slaveName());
}

TEST(PortRegistration, TakesBackItsOwnTerminalLeftLinkedByADeadSimulator) {
  TempFolder folder;
  platform::PseudoTerminal ours;  // handed the number the dead one had
  fs::create_symlink(ours.slaveName(), folder / "com1");
  // The link already names this registration's own terminal, so it is accepted as it stands.
  PortRegistration registration(folder.path(), 1, ours.slaveName());
  EXPECT_EQ(fs::read_symlink(folder / "com1"), ours.slaveName());
}

TEST(PortRegistration, DoesNotRemoveALinkThatWasRepointedMeanwhile) {
  TempFolder folder;
  {
    PortRegistration registration(folder.path(), 3, "/dev/pts/42");
    // com3 is repointed while the registration lives, so its destructor must leave the new link
    // alone.
    fs::remove(folder / "com3");
    fs::create_symlink("/dev/pts/43", folder / "com3");
  }
  EXPECT_EQ(fs::read_symlink(folder / "com3"), "/dev/pts/43");
}

}  // namespace
}  // namespace vortaboot::sim
