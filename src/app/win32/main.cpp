// The desktop program on Windows: one main window, unless a copy of the
// program runs already.

#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include "app/win32/main_form.h"
#include "operations/read_settings_job.h"
#include "platform/clock.h"
#include "platform/executable_path.h"
#include "platform/priority.h"
#include "platform/serial_port.h"
#include "platform/single_instance.h"

namespace {

// %APPDATA%\vortaboot: where the configuration goes when the executable's
// folder cannot take it.
std::filesystem::path FallbackConfigFolder() {
  wchar_t* roaming = nullptr;
  std::filesystem::path folder;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &roaming))) {
    folder = std::filesystem::path(roaming) / L"vortaboot";
  }
  CoTaskMemFree(roaming);
  return folder;
}

int RunMessageLoop() {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) vortaboot::app::win32::DispatchWindowMessage(message);
  return static_cast<int>(message.wParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand) {
  using namespace vortaboot;
  const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  auto ports = platform::makeSystemPortProvider();
  app::win32::TMainForm form({*ports, platform::systemClock(), platform::systemPriority(), platform::executablePath(),
                              FallbackConfigFolder(), platform::InstanceLockFolder(),
                              operations::CurrentLocalTime});
  if (!form.ShowAsOnlyInstance(showCommand)) return 0;
  return RunMessageLoop();
}
