/*
 * Writes bytes into a new, uniquely named .partial file in a folder, synced to disk and closed,
 * and later moves such a file to its final name without replacing anything there.
 * WriteTemporaryFile creates, writes and fsyncs the file, and removes it again on any failure.
 * MoveWithoutReplacing tries a no-replace rename and falls back to link-then-unlink where that
 * flag is unsupported. CheckWritableFolder tests a folder beforehand.
 */
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>

#include "platform/new_file.h"
#include "platform/posix/posix_file_io.h"

namespace vortaboot::platform {
namespace {

constexpr int kNameAttempts = 100;

std::string RandomPart() {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device random;
  std::string part(8, '0');
  // Modulo 62 picks a letter or a digit; sizeof counts the terminating null, hence the minus one.
  for (char& c : part) c = kLetters[random() % (sizeof kLetters - 1)];
  return part;
}

// Another name is tried only when this one is taken: anything already
// there, a link included, is left alone.
Descriptor CreateExclusively(const std::filesystem::path& folder, const std::string& prefix,
                             const TemporaryNamePart& namePart, std::filesystem::path& created) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    // A set namePart replaces the eight random characters, so the name is the prefix, that part,
    // then .partial.
    created = folder / (prefix + (namePart ? namePart() : RandomPart()) + ".partial");
    const int fd = ::open(created.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return Descriptor(fd);
  }
  // After 100 taken names, errno is set to EEXIST, so the caller's LastFileError reports the
  // clash.
  errno = EEXIST;
  return Descriptor(-1);
}

FileError WriteAndFlush(Descriptor& fd, std::span<const std::uint8_t> bytes) {
  if (FileError error = WriteAll(fd.get(), bytes)) return error;
  if (::fsync(fd.get()) != 0) return LastFileError();
  return fd.close();
}

bool RenameFlagsUnsupported(int error) { return error == EINVAL || error == ENOSYS || error == ENOTSUP; }

// For file systems without a no-replace rename: a hard link is never made
// over an existing name either.
FileError LinkThenUnlink(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::link(from.c_str(), to.c_str()) != 0) return LastFileError();
  ::unlink(from.c_str());
  return {};
}

}  // namespace

NewFile WriteTemporaryFile(const std::filesystem::path& folder, const std::string& prefix,
                           std::span<const std::uint8_t> bytes, const TemporaryNamePart& namePart) {
  std::filesystem::path created;
  Descriptor fd = CreateExclusively(folder, prefix, namePart, created);
  if (fd.get() < 0) return {{}, LastFileError()};
  if (FileError error = WriteAndFlush(fd, bytes)) {
    ::unlink(created.c_str());
    return {{}, error};
  }
  return {created, {}};
}

FileError MoveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  if (RenameFlagsUnsupported(errno)) return LinkThenUnlink(from, to);
  return LastFileError();
}

FileError CheckWritableFolder(const std::filesystem::path& folder) {
  struct stat status {};
  if (::stat(folder.c_str(), &status) != 0) return LastFileError();
  if (!S_ISDIR(status.st_mode)) return {FileProblem::NotAFolder, {}};
  // Creating names in a folder needs both write and search permission; access checks them with the
  // real user ids.
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return LastFileError();
  return {};
}

}  // namespace vortaboot::platform
