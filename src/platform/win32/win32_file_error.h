#pragma once
// Win32 error codes as the FileError the rest of the program understands.

#include <windows.h>

#include <utility>

#include "platform/file_problem.h"

namespace vortaboot::platform::win32 {

FileError FileErrorFromCode(DWORD code);
FileError LastFileError();  // from GetLastError

// Closes the handle on every way out.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() { close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  // Closes now; false when closing failed.
  bool close();
  // Hands the handle on, to be closed by its new owner.
  HANDLE release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }

 private:
  HANDLE handle_;
};

// Writes all of `size` bytes.
FileError WriteAll(HANDLE handle, const std::uint8_t* data, std::size_t size);

}  // namespace vortaboot::platform::win32
