/*
 * Maps Win32 error codes to FileError, closes Handle objects and writes buffers whole. Known codes
 * become a FileProblem without text; only unsorted codes carry the system's message. LastFileError
 * must run right after the failing call.
 */
#include "platform/win32/win32_file_error.h"

#include "platform/win32/wide_text.h"

namespace vortaboot::platform::win32 {

FileError FileErrorFromCode(DWORD code) {
  switch (code) {
    case ERROR_SUCCESS:
      return {};
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
      return {FileProblem::NotFound, {}};
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return {FileProblem::AccessDenied, {}};
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return {FileProblem::NoSpace, {}};
    case ERROR_WRITE_PROTECT:
      return {FileProblem::ReadOnlyFileSystem, {}};
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return {FileProblem::AlreadyExists, {}};
    case ERROR_DIRECTORY:
      return {FileProblem::NotAFolder, {}};
    default:
      return {FileProblem::Other, SystemMessage(code)};
  }
}

FileError LastFileError() { return FileErrorFromCode(::GetLastError()); }

bool Handle::close() {
  if (!valid()) return true;
  const bool closed = ::CloseHandle(handle_) != 0;
  // Marked invalid even when CloseHandle fails, so the destructor never closes it twice.
  handle_ = INVALID_HANDLE_VALUE;
  return closed;
}

FileError WriteAll(HANDLE handle, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    // WriteFile counts in a DWORD, so larger sizes go in 0x40000000-byte pieces: three calls for
    // three times that size.
    const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!::WriteFile(handle, data, chunk, &written, nullptr)) return LastFileError();
    if (written == 0) return {FileProblem::NoSpace, {}};
    data += written;
    size -= written;
  }
  return {};
}

}  // namespace vortaboot::platform::win32
