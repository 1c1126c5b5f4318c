#pragma once
// What the posix file functions share: descriptors closed on every way out,
// whole writes, and errno turned into a FileError.

#include <cstdint>
#include <span>
#include <utility>

#include "platform/file_problem.h"

namespace vortaboot::platform {

FileError FileErrorFromErrno(int error);
FileError LastFileError();  // from errno

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor();
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Closes now; close() reports errors that a delayed write finds only then.
  FileError close();

 private:
  int fd_;
};

// Writes all of `bytes`, going on after interruptions and partial writes.
FileError WriteAll(int fd, std::span<const std::uint8_t> bytes);

}  // namespace vortaboot::platform
