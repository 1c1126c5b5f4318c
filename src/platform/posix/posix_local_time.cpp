/*
 * Formats the current local time as ISO 8601 with a numeric UTC offset.
 */
#include <time.h>

#include <cstdio>
#include <cstdlib>

#include "platform/local_time.h"

namespace vortaboot::platform {

std::string LocalTimeIso8601() {
  const time_t now = ::time(nullptr);
  struct tm local {};
  ::localtime_r(&now, &local);
  // tm_gmtoff is seconds east of UTC, so -19800 gives -330 minutes, which labs splits into -05:30.
  const long offsetMinutes = local.tm_gmtoff / 60;
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, offsetMinutes < 0 ? '-' : '+',
                std::labs(offsetMinutes) / 60, std::labs(offsetMinutes) % 60);
  return text;
}

}  // namespace vortaboot::platform
