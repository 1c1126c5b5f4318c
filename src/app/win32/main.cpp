// The desktop program on Windows: one main window, unless a copy of the
// program runs already.

#include <windows.h>
#include <commctrl.h>

#include "app/config_file_location.h"
#include "app/win32/main_form.h"
#include "operations/read_settings_job.h"
#include "platform/clock.h"
#include "platform/executable_path.h"
#include "platform/priority.h"
#include "platform/serial_port.h"
#include "platform/single_instance.h"

namespace {

// GetMessageW returns 0 for WM_QUIT and -1 on error, and the loop ends on both. The WM_QUIT wParam
// is the code given to PostQuitMessage, which becomes the exit code.
int RunMessageLoop() {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) vortaboot::app::win32::DispatchWindowMessage(message);
  return static_cast<int>(message.wParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand) {
  using namespace vortaboot;
  // Registers the standard and progress-bar control classes, which the forms' controls and gauges
  // use, before any window is made.
  const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  auto ports = platform::makeSystemPortProvider();
  app::win32::TMainForm form({*ports, platform::systemClock(), platform::systemPriority(), platform::executablePath(),
                              app::FallbackConfigFolder(), platform::InstanceLockFolder(), operations::CurrentLocalTime,
                              app::SystemSettingsFolders()});
  // When another copy runs, the program exits with 0 and never enters the message loop.
  if (!form.ShowAsOnlyInstance(showCommand)) return 0;
  return RunMessageLoop();
}
