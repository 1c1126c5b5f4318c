/*
 * Gives each fuzzing process one temporary folder named after its process id, made on first use
 * and removed with its contents when static objects are destroyed. ScratchFile writes bytes into
 * that folder under a given name, truncating any earlier file of that name.
 */
#include "scratch_folder.h"

#include <unistd.h>

#include <fstream>
#include <system_error>

namespace vortaboot::fuzz {
namespace {

class OwnFolder {
 public:
  OwnFolder() : path_(std::filesystem::temp_directory_path() / ("vortaboot-fuzz-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(path_);
  }
  ~OwnFolder() {
    std::error_code error;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, error);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace

const std::filesystem::path& ScratchFolder() {
  static const OwnFolder folder;
  return folder.path();
}

std::filesystem::path ScratchFile(const std::string& name, std::span<const std::uint8_t> bytes) {
  const auto file = ScratchFolder() / name;
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return file;
}

}  // namespace vortaboot::fuzz
