#include "sim/port_registration.h"

namespace vortaboot::sim {
namespace fs = std::filesystem;

namespace {

const fs::path kPseudoTerminals = "/dev/pts";

// A link to a pseudo-terminal that is gone, or to nothing, was left by a
// simulator that ended without tidying up. A link to a pseudo-terminal that
// exists belongs to a simulator that still runs (unless the terminal is our
// own, handed out again after the earlier one died).
enum class Entry { Free, LeftOver, Ours, LiveTerminal, Foreign };

Entry entryAt(const fs::path& link, const fs::path& device) {
  std::error_code error;
  if (!fs::exists(fs::symlink_status(link, error))) return Entry::Free;
  if (!fs::is_symlink(link, error)) return Entry::Foreign;
  const fs::path target = fs::read_symlink(link, error);
  if (error) return Entry::Foreign;
  if (!fs::exists(link, error)) return Entry::LeftOver;
  if (target.parent_path() != kPseudoTerminals) return Entry::Foreign;
  return target == device ? Entry::Ours : Entry::LiveTerminal;
}

void clearTheWay(const fs::path& link, const fs::path& device) {
  switch (entryAt(link, device)) {
    case Entry::Free:
      return;
    case Entry::Foreign:
      throw RegistrationError(link.string() + " уже занят другим портом");
    case Entry::LiveTerminal:
      throw RegistrationError(link.string() + " указывает на " + fs::read_symlink(link).string() +
                              ", терминал другого работающего симулятора; выберите другой номер (--com)");
    case Entry::LeftOver:
    case Entry::Ours: {
      std::error_code error;
      fs::remove(link, error);
      return;
    }
  }
}

}  // namespace

PortRegistration::PortRegistration(const fs::path& folder, int comNumber, const fs::path& device)
    : link_(folder / ("com" + std::to_string(comNumber))), device_(device) {
  std::error_code error;
  fs::create_directories(folder, error);
  clearTheWay(link_, device_);
  fs::create_symlink(device_, link_, error);
  if (error) throw RegistrationError("не удалось создать " + link_.string() + ": " + error.message());
}

PortRegistration::~PortRegistration() {
  std::error_code error;
  if (fs::read_symlink(link_, error) == device_ && !error) fs::remove(link_, error);
}

}  // namespace vortaboot::sim
