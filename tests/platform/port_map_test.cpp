/*
 * Tests mapComPorts, which maps COM numbers to paths in a fake tree of ports, dev and sys folders,
 * and portLocationsFromEnvironment, which picks the ports folder. Folder entries named comN decide
 * the numbers when there are any. Otherwise devices are numbered in order: USB adapters, then ACM,
 * then UARTs whose sys type file is nonzero. The map is ordered by number.
 */
#include "platform/posix/port_map.h"

#include <gtest/gtest.h>

#include <fstream>

namespace vortaboot::platform {
namespace {

namespace fs = std::filesystem;

struct PortMapTest : ::testing::Test {
  PortMapTest() {
    // The process id and test name keep concurrent runs and separate tests in separate folders;
    // remove_all clears leftovers of an earlier run.
    root = fs::temp_directory_path() / ("vortaboot-portmap-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    where.portsFolder = root / "ports";
    where.devFolder = root / "dev";
    where.sysTtyFolder = root / "sys";
    fs::create_directories(where.portsFolder);
    fs::create_directories(where.devFolder);
  }
  ~PortMapTest() override { fs::remove_all(root); }

  // Writes a one-byte regular file under the dev folder, enough for mapComPorts to see the name.
  void device(const std::string& name) { std::ofstream(where.devFolder / name).put('x'); }
  void uart(const std::string& name, int type) {
    device(name);
    fs::create_directories(where.sysTtyFolder / name);
    // A type of 0 marks a UART node with no hardware behind it, which the mapping skips.
    std::ofstream(where.sysTtyFolder / name / "type") << type << "\n";
  }

  fs::path root;
  PortLocations where;
};

TEST_F(PortMapTest, FolderEntriesNameTheirComNumbers) {
  for (const char* name :
       {"com1", "com12", "com33", "com256", "com257", "com1000", "com0", "com07", "COM2", "comx", "com"}) {
    // The links point at a path that does not exist, so only the entry names count. Accepted are
    // com1 to com256; zero, a leading zero, upper case and no digits are rejected.
    fs::create_symlink(root / "device", where.portsFolder / name);
  }
  device("ttyUSB0");  // ignored: the folder has entries
  const auto ports = mapComPorts(where);
  std::vector<int> numbers;
  for (auto& [number, path] : ports) numbers.push_back(number);
  EXPECT_EQ(numbers, (std::vector<int>{1, 12, 33, 256}));
  EXPECT_EQ(ports.at(12), where.portsFolder / "com12");
}

TEST_F(PortMapTest, DevicesAreNumberedUsbThenAcmThenUartsWithHardware) {
  // ttyUSB10 sorts after ttyUSB2 by number, not text; tty0 and ttyUSBx match no accepted pattern.
  for (const char* name : {"ttyUSB10", "ttyUSB2", "ttyACM0", "tty0", "ttyUSBx"}) device(name);
  uart("ttyS1", 0);  // a node without hardware behind it
  uart("ttyS4", 4);
  uart("ttyS0", 4);
  const auto ports = mapComPorts(where);
  std::vector<std::string> devices;
  for (auto& [number, path] : ports) devices.push_back(path.filename().string());
  EXPECT_EQ(devices, (std::vector<std::string>{"ttyUSB2", "ttyUSB10", "ttyACM0", "ttyS0", "ttyS4"}));
  // Numbering starts at 1.
  EXPECT_EQ(ports.begin()->first, 1);
}

TEST_F(PortMapTest, ChosenFolderIsTheOnlySource) {
  device("ttyUSB0");
  where.folderOnly = true;
  // With folderOnly set, an empty ports folder means no ports, so ttyUSB0 is not used.
  EXPECT_TRUE(mapComPorts(where).empty());
}

TEST_F(PortMapTest, EnvironmentChoosesTheFolder) {
  ::setenv("VORTABOOT_PORTS", "/somewhere/ports", 1);
  auto chosen = portLocationsFromEnvironment();
  EXPECT_EQ(chosen.portsFolder, "/somewhere/ports");
  // A folder named by VORTABOOT_PORTS is the only source; the XDG or HOME default below is not.
  EXPECT_TRUE(chosen.folderOnly);

  ::unsetenv("VORTABOOT_PORTS");
  ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
  chosen = portLocationsFromEnvironment();
  EXPECT_EQ(chosen.portsFolder, "/cfg/vortaboot/ports");
  EXPECT_FALSE(chosen.folderOnly);

  ::unsetenv("XDG_CONFIG_HOME");
  ::setenv("HOME", "/home/user", 1);
  // With neither variable set, the folder falls back to HOME/.config/vortaboot/ports.
  EXPECT_EQ(portLocationsFromEnvironment().portsFolder, "/home/user/.config/vortaboot/ports");
}

}  // namespace
}  // namespace vortaboot::platform
