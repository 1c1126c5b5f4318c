#pragma once
// The station file: the slots of a production station by name, each tied to
// the adapter it uses, so that a slot keeps its name whatever COM number
// its adapter gets after a hub is plugged in again.
//
//   [slots]
//   jig-1 = usb:A10KXYZ1
//   jig-2 = usb-path:1-2.3

#include <filesystem>
#include <string>
#include <vector>

#include "platform/port_identity.h"

namespace vortaboot::cli {

struct NamedSlot {
  std::string name;
  platform::PortIdentity adapter;
};

// The slots in file order. Throws UsageError for a file that cannot be read,
// a slot without a usable adapter, a name that could not be a folder name,
// or an adapter named twice.
std::vector<NamedSlot> ReadStationFile(const std::filesystem::path& file);

// The slots the text of a station file names; `file` only for messages.
std::vector<NamedSlot> ParseStationFile(const std::string& text, const std::string& file);

}  // namespace vortaboot::cli
