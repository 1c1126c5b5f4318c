#pragma once
// The boot loader's address and command codes, as the link's callers name them.

#include "protocol/boot_protocol.h"

namespace vortaboot::link {

using protocol::BootAddress;
using protocol::BootCommand;
using enum protocol::BootCommand;

}  // namespace vortaboot::link
