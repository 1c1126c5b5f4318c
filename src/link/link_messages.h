/*
 * Holds the fixed texts the serial link shows or raises, and builds the messages for a lost
 * adapter and a port that will not open, each naming the port as COMn and telling the user what to
 * do next.
 */
#pragma once
// Texts the link shows or raises.

#include <string>

#include "platform/serial_port.h"

namespace vortaboot::link::message {

inline constexpr const char* kNoFreePort = "Нет свободного COM-порта!";
inline constexpr const char* kNoConnection = "RS232. Нет связи. Проверьте правильность соединения PC и устройства.";
inline constexpr const char* kByteDelay = "RS232. Ошибка задержки приема внутри блока.";
inline constexpr const char* kBadChecksum = "RS232. Ошибка обмена.(0)";
inline constexpr const char* kEmptyHeader = "RS232. Ошибка обмена.(4)";
inline constexpr const char* kShortReply = "RS232. Ошибка обмена.(5)";
// Shown when a reply arrives where the echo of the sent frame was expected; it points to the
// --line rs485-no-echo option.
inline constexpr const char* kReplyTakenForEcho = "ответ пришёл вместо эха: линия без эха? --line rs485-no-echo";
inline constexpr const char* kBusy = "Устройство занято. Возможно, оно находится в режиме местного управления.";

// The adapter behind an open port went away during a job.
inline std::string AdapterDisconnected(int comNumber) {
  return "Адаптер COM" + std::to_string(comNumber) + " отключён: связь с устройством потеряна.";
}

// Why COMn (standing for `device`) could not be opened, and what to do.
inline std::string PortNotOpened(int comNumber, const std::string& device, const platform::OpenResult& result) {
  // E.g. COM number 3 and device "/dev/ttyUSB0" give "COM3 (/dev/ttyUSB0)"; an empty device gives
  // just "COM3".
  const std::string port = "COM" + std::to_string(comNumber) + (device.empty() ? "" : " (" + device + ")");
  switch (result.failure) {
    case platform::OpenFailure::Gone:
      return port + " не найден: адаптер отключён? Подключите его и повторите.";
    case platform::OpenFailure::PermissionDenied:
      // Advises adding the user to the dialout group and logging in again.
      return "Нет прав на " + port +
             ". Добавьте пользователя в группу dialout "
             "(sudo usermod -aG dialout $USER), войдите в систему заново и повторите.";
    case platform::OpenFailure::Busy:
      return port + " занят другой программой. Закройте её и повторите.";
    case platform::OpenFailure::NotATerminal:
      return port + " не последовательный порт. Укажите другой порт.";
    default:
      // Any other failure quotes the system's own error text.
      return port + " не открывается: " + result.systemError + ".";
  }
}

}  // namespace vortaboot::link::message
