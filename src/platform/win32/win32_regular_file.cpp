/*
 * Reads, checks and rewrites a file only when it is a plain disk file. Each public call first runs
 * CheckBeforeOpening, which refuses device names and folders by name and attributes without
 * opening anything. It then opens the file and confirms through GetFileType that the handle is a
 * disk file before any read or write. ReadRegularFile enforces maxBytes both on the reported size
 * and while reading, and RewriteRegularFile truncates and rewrites the existing file in place.
 */
#include <windows.h>

#include <algorithm>
#include <array>
#include <cwctype>
#include <string>

#include "platform/regular_file.h"
#include "platform/win32/win32_file_error.h"

namespace vortaboot::platform {
namespace {

// Names that stand for devices in every folder (NUL, COM1, ...) and paths
// into the device namespace: opening one could block or disturb a device.
bool NamesADevice(const std::filesystem::path& file) {
  const std::wstring& text = file.native();
  // Both prefixes reach the device namespace directly, whatever name follows them.
  if (text.rfind(L"\\\\.\\", 0) == 0 || text.rfind(L"//./", 0) == 0) return true;
  // The stem drops folder and extension, so "C:\x\nul.txt" gives "nul", then "NUL" once
  // uppercased, and is refused.
  std::wstring stem = file.stem().native();
  std::transform(stem.begin(), stem.end(), stem.begin(), [](wchar_t c) { return std::towupper(c); });
  static const std::array<std::wstring, 6> kPlain{L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
  if (std::find(kPlain.begin(), kPlain.end(), stem) != kPlain.end()) return true;
  // Only COM1 to COM9 and LPT1 to LPT9 match: "COM10" has five characters, and "COM0" fails the
  // digit range.
  return stem.size() == 4 && (stem.rfind(L"COM", 0) == 0 || stem.rfind(L"LPT", 0) == 0) && stem[3] >= L'1' &&
         stem[3] <= L'9';
}

FileError KindError(DWORD attributes) {
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return {FileProblem::IsFolder, {}};
  return {};
}

// Looked at before it is opened, so that a device is never opened.
FileError CheckBeforeOpening(const std::filesystem::path& file, DWORD& attributes) {
  if (NamesADevice(file)) return {FileProblem::NotRegularFile, {}};
  attributes = ::GetFileAttributesW(file.c_str());
  // A missing file ends here with the system's own error.
  if (attributes == INVALID_FILE_ATTRIBUTES) return win32::LastFileError();
  return KindError(attributes);
}

FileError DiskFileOnly(HANDLE handle) {
  if (::GetFileType(handle) != FILE_TYPE_DISK) return {FileProblem::NotRegularFile, {}};
  return {};
}

}  // namespace

FileContents ReadRegularFile(const std::filesystem::path& file, std::uintmax_t maxBytes) {
  DWORD attributes = 0;
  if (FileError error = CheckBeforeOpening(file, attributes)) return {{}, error};
  win32::Handle handle(::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle.valid()) return {{}, win32::LastFileError()};
  if (FileError error = DiskFileOnly(handle.get())) return {{}, error};
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(handle.get(), &size)) return {{}, win32::LastFileError()};
  // The reported size is checked first, so an oversized file is refused without reading any of it.
  if (static_cast<std::uintmax_t>(size.QuadPart) > maxBytes) return {{}, {FileProblem::TooLarge, {}}};
  FileContents contents;
  std::array<std::uint8_t, 65536> chunk{};
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(handle.get(), chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr)) {
      return {{}, win32::LastFileError()};
    }
    if (got == 0) return contents;
    // A file grown since the size check still cannot pass maxBytes: with maxBytes 100000, a second
    // full chunk makes 131072 and is refused.
    if (contents.bytes.size() + got > maxBytes) return {{}, {FileProblem::TooLarge, {}}};
    contents.bytes.insert(contents.bytes.end(), chunk.data(), chunk.data() + got);
  }
}

FileError CheckWritableRegularFile(const std::filesystem::path& file) {
  DWORD attributes = 0;
  if (FileError error = CheckBeforeOpening(file, attributes)) return error;
  // A read-only file is refused from its attributes, before any open for writing.
  if (attributes & FILE_ATTRIBUTE_READONLY) return {FileProblem::AccessDenied, {}};
  win32::Handle handle(::CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle.valid()) return win32::LastFileError();
  return DiskFileOnly(handle.get());
}

// Opened as the link itself when it is one, and then refused: never written through.
FileError RewriteRegularFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
  DWORD attributes = 0;
  if (FileError error = CheckBeforeOpening(file, attributes)) return error;
  // Links are refused by attribute; the open flag below then acts on a link itself rather than its
  // target.
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return {FileProblem::NotRegularFile, {}};
  win32::Handle handle(::CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!handle.valid()) return win32::LastFileError();
  if (FileError error = DiskFileOnly(handle.get())) return error;
  // A fresh handle's position is 0, so this truncates the file to empty before writing.
  if (!::SetEndOfFile(handle.get())) return win32::LastFileError();
  if (FileError error = win32::WriteAll(handle.get(), bytes.data(), bytes.size())) return error;
  // A failed close is reported too, so success means the handle closed without error.
  if (!handle.close()) return win32::LastFileError();
  return {};
}

}  // namespace vortaboot::platform
