/*
 * Builds a test rig around a main window and restores the process state it changes. The
 * constructor makes the executable's folder, attaches the one scripted line to each requested port
 * number, and points XDG_STATE_HOME into the rig's temporary folder after saving any earlier
 * value. The destructor puts back both the current folder and that variable. environment() gathers
 * the rig's ports, clock, priority recorder, dialogs, folders and a fixed local time for the
 * window, so makeForm builds a window entirely on the rig's parts. WriteFirmwareImage writes an
 * image file for the simulated device.
 */
#include "window_rig.h"

#include <stdlib.h>

#include <fstream>
#include <vector>

#include "sim/boot_device.h"

namespace vortaboot::testing {

// The journal of the window's jobs goes to the rig's own folder, never the user's.
WindowRig::WindowRig(std::set<int> presentPorts, std::string executableName)
    : executableName_(std::move(executableName)), savedCurrentFolder_(std::filesystem::current_path()) {
  // The executable's folder must exist, because configFile and the settings check both refer to
  // paths inside it.
  std::filesystem::create_directories(binFolder());
  for (int n : presentPorts) ports.attach(n, line);
  // The variable is saved only when it is set, so the destructor can tell an unset variable, which
  // it removes, from a set one, which it restores.
  if (const char* state = std::getenv("XDG_STATE_HOME")) savedStateHome_ = state;
  ::setenv("XDG_STATE_HOME", stateFolder().c_str(), 1);
}

WindowRig::~WindowRig() {
  // The window may change the current folder during a test, and later tests would otherwise
  // resolve relative paths from that folder.
  std::filesystem::current_path(savedCurrentFolder_);
  if (savedStateHome_) {
    ::setenv("XDG_STATE_HOME", savedStateHome_->c_str(), 1);
  } else {
    ::unsetenv("XDG_STATE_HOME");
  }
}

app::MainFormEnvironment WindowRig::environment() {
  app::SettingsFolders settingsFolders{perUserFolder(), [this](const std::filesystem::path& candidate) {
                                         // Any folder other than binFolder passes this check.
                                         // binFolder passes only while binFolderWritable is true,
                                         // so a test clears that field to send settings to
                                         // perUserFolder.
                                         return candidate != binFolder() || binFolderWritable;
                                       }};
  return {ports,
          clock,
          priority,
          dialogs,
          executable(),
          fallbackFolder(),
          lockFolder(),
          [] {
            // A fixed local time means any name or record built from the clock is the same on
            // every run.
            return operations::LocalDateTime{2024, 12, 4, 9, 5};
          },
          std::move(settingsFolders)};
}

std::filesystem::path WindowRig::configFile() const {
  // For example, folder/bin/vortaboot becomes folder/bin/vortaboot.ini. Because the name has no
  // extension, replace_extension simply appends one.
  return std::filesystem::path(executable()).replace_extension(".ini");
}

void WriteFirmwareImage(const std::filesystem::path& file, std::size_t pages) {
  const sim::DeviceIdentity device;
  constexpr std::uint32_t kBase = 0x8000;
  std::vector<std::uint8_t> image(pages * 2048);
  // Each byte is i*7 plus the page index, cut to 8 bits, so pages differ even at equal offsets.
  // For example, i = 2049 gives 14343 + 1 = 14344, which is 8 mod 256.
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7 + i / 2048);
  // The 7-byte trailer is the device type, the device version as two little-endian bytes, and then
  // kBase as four little-endian bytes.
  image.push_back(device.deviceType);
  image.push_back(device.deviceVersion & 0xFF);
  image.push_back(device.deviceVersion >> 8);
  for (int shift = 0; shift < 32; shift += 8) image.push_back(static_cast<std::uint8_t>(kBase >> shift));
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
}

}  // namespace vortaboot::testing
