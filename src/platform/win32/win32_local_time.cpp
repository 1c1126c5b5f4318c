#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "platform/local_time.h"

namespace vortaboot::platform {
namespace {

long long MinutesSinceEpoch(const SYSTEMTIME& time) {
  FILETIME file{};
  ::SystemTimeToFileTime(&time, &file);
  const ULARGE_INTEGER ticks{{file.dwLowDateTime, file.dwHighDateTime}};
  return static_cast<long long>(ticks.QuadPart / (10'000'000ULL * 60));
}

}  // namespace

// The offset is the one the time zone's rules give for this very moment,
// summer time included: the local time less the same moment in UTC.
std::string LocalTimeIso8601() {
  SYSTEMTIME utc{};
  ::GetSystemTime(&utc);
  utc.wMilliseconds = 0;
  SYSTEMTIME local = utc;
  ::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local);
  const long long offsetMinutes = MinutesSinceEpoch(local) - MinutesSinceEpoch(utc);
  char text[40];
  std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u%c%02lld:%02lld", local.wYear, local.wMonth,
                local.wDay, local.wHour, local.wMinute, local.wSecond, offsetMinutes < 0 ? '-' : '+',
                std::llabs(offsetMinutes) / 60, std::llabs(offsetMinutes) % 60);
  return text;
}

}  // namespace vortaboot::platform
