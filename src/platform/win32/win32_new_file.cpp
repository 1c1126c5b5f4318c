#include <windows.h>

#include <random>
#include <string>

#include "platform/new_file.h"
#include "platform/utf8_path.h"
#include "platform/win32/win32_file_error.h"

namespace vortaboot::platform {
namespace {

constexpr int kNameAttempts = 100;

std::string RandomPart() {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  std::string part(8, '0');
  for (char& c : part) c = kLetters[random() % (sizeof kLetters - 1)];
  return part;
}

// Another name is tried only when this one is taken: anything already
// there, a link included, is left alone.
HANDLE CreateExclusively(const std::filesystem::path& folder, const std::string& prefix,
                         const TemporaryNamePart& namePart, std::filesystem::path& created) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    created = folder / PathFromUtf8(prefix + (namePart ? namePart() : RandomPart()) + ".partial");
    const HANDLE handle =
        ::CreateFileW(created.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) return handle;
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return handle;
  }
  ::SetLastError(ERROR_FILE_EXISTS);
  return INVALID_HANDLE_VALUE;
}

}  // namespace

NewFile WriteTemporaryFile(const std::filesystem::path& folder, const std::string& prefix,
                           std::span<const std::uint8_t> bytes, const TemporaryNamePart& namePart) {
  std::filesystem::path created;
  win32::Handle file(CreateExclusively(folder, prefix, namePart, created));
  if (!file.valid()) return {{}, win32::LastFileError()};
  FileError error = win32::WriteAll(file.get(), bytes.data(), bytes.size());
  if (!error && !::FlushFileBuffers(file.get())) error = win32::LastFileError();
  if (!error && !file.close()) error = win32::LastFileError();
  if (!error) return {created, {}};
  file.close();
  ::DeleteFileW(created.c_str());
  return {{}, error};
}

// Without MOVEFILE_REPLACE_EXISTING the move fails when the name is taken.
FileError MoveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return {};
  return win32::LastFileError();
}

// Whether new files can be made is only known by making one: access rights
// on Windows are more than the read-only attribute says.
FileError CheckWritableFolder(const std::filesystem::path& folder) {
  const DWORD attributes = ::GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return win32::LastFileError();
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return {FileProblem::NotAFolder, {}};
  std::filesystem::path probe;
  win32::Handle file(CreateExclusively(folder, "vortaboot-check-", {}, probe));
  if (!file.valid()) return win32::LastFileError();
  file.close();
  ::DeleteFileW(probe.c_str());
  return {};
}

}  // namespace vortaboot::platform
