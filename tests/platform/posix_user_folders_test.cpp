/*
 * Checks how UserConfigFolder picks the configuration folder from XDG_CONFIG_HOME and HOME. Each
 * case sets both variables through a scoped EnvironmentVariable, which puts the earlier value back
 * when the loop iteration ends. Relative values, and a missing home, all fall back or give an
 * empty path.
 */
#include "platform/user_folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace vortaboot::platform {
namespace {

namespace fs = std::filesystem;

// Sets one environment variable, or removes it, for the life of the object.
class EnvironmentVariable {
 public:
  EnvironmentVariable(const char* name, const char* value) : name_(name) {
    // A later setenv may invalidate the pointer getenv returned, so the old value is copied into
    // saved_ before Apply changes the variable.
    if (const char* old = std::getenv(name)) saved_ = old;
    Apply(value);
  }
  // Restores the saved value, or unsets the variable if it was unset before, so one case's HOME
  // never leaks into the next.
  ~EnvironmentVariable() { Apply(saved_ ? saved_->c_str() : nullptr); }

 private:
  void Apply(const char* value) {
    if (value) {
      setenv(name_, value, 1);
    } else {
      unsetenv(name_);
    }
  }

  // Only the pointer is kept, so the name must outlive the object; the test passes string
  // literals.
  const char* name_;
  std::optional<std::string> saved_;
};

TEST(UserConfigFolderTest, FollowsTheUsersConfigurationHome) {
  const struct {
    const char* xdgConfigHome;
    const char* home;
    fs::path expected;
  } cases[] = {
      {"/x/config", "/home/u", "/x/config/vortaboot"},
      {nullptr, "/home/u", "/home/u/.config/vortaboot"},
      {"", "/home/u", "/home/u/.config/vortaboot"},
      {"relative/config", "/home/u", "/home/u/.config/vortaboot"},
      {nullptr, "relative", fs::path{}},
      {nullptr, nullptr, fs::path{}},
  };
  for (const auto& c : cases) {
    EnvironmentVariable xdg("XDG_CONFIG_HOME", c.xdgConfigHome);
    EnvironmentVariable home("HOME", c.home);
    EXPECT_EQ(UserConfigFolder(), c.expected)
        << (c.xdgConfigHome ? c.xdgConfigHome : "(unset)") << ", " << (c.home ? c.home : "(unset)");
  }
}

}  // namespace
}  // namespace vortaboot::platform
