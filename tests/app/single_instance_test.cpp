// Only one copy of the program runs per executable file name: a second copy
// tells the user and ends without touching the configuration file.

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <chrono>
#include <csignal>

#include "app/just_one.h"
#include "temp_folder.h"
#include "window_rig.h"

namespace vortaboot::testing {
namespace {

namespace fs = std::filesystem;

TEST(SecondInstance, TellsTheUserAndEndsWithoutWritingTheConfiguration) {
  WindowRig rig;
  // Because the first form takes the name when it is constructed, the second form's check fails
  // even though the first has not been shown.
  auto first = rig.makeForm();  // holds the name from its creation on
  auto second = rig.makeForm();

  EXPECT_FALSE(second->ShowAsOnlyInstance());
  EXPECT_EQ(rig.dialogs.informations, std::vector<std::string>{"Программа уже запущена."});
  EXPECT_FALSE(second->isVisible());
  EXPECT_EQ(second->Link(), nullptr);
  second->close();
  // The second form is destroyed before the file check, so a write made at its close or
  // destruction would show up as a configuration file.
  second.reset();
  EXPECT_FALSE(fs::exists(rig.configFile()));

  EXPECT_TRUE(first->ShowAsOnlyInstance()) << "the first goes on undisturbed";
  EXPECT_TRUE(first->isVisible());
}

TEST(SecondInstance, ThatCannotCheckForAnotherCopySaysWhyAndEnds) {
  WindowRig rig;
  // A regular file stands where the lock folder should be, so the check itself fails and an error
  // is shown instead of the information box.
  WriteFileText(rig.folder / "not-a-folder", "");
  auto environment = rig.environment();
  environment.instanceLockFolder = rig.folder / "not-a-folder";
  app::TMainForm form(environment);

  EXPECT_FALSE(form.ShowAsOnlyInstance());
  ASSERT_EQ(rig.dialogs.errors.size(), 1u);
  EXPECT_EQ(rig.dialogs.errors[0].rfind("Не удалось проверить, не запущена ли программа уже: ", 0), 0u);
  EXPECT_NE(rig.dialogs.errors[0].find("not-a-folder"), std::string::npos);
  EXPECT_TRUE(rig.dialogs.informations.empty());
  EXPECT_FALSE(fs::exists(rig.configFile()));
}

// The name is the executable's file name, wherever the file lies.
TEST(SecondInstance, IsAnotherCopyOnlyWhenTheExecutableFileNameIsTheSame) {
  // Only the file name counts: the same name in another folder is another copy, and a different
  // name runs alongside.
  const struct {
    const char* other;
    bool runs;
  } cases[] = {
      {"bin/vortaboot", false},
      {"elsewhere/vortaboot", false},
      {"bin/vortaboot-copy", true},
  };
  for (const auto& c : cases) {
    WindowRig rig;
    auto first = rig.makeForm();
    auto environment = rig.environment();
    environment.executablePath = rig.folder / c.other;
    fs::create_directories(environment.executablePath.parent_path());
    app::TMainForm second(environment);
    EXPECT_EQ(second.ShowAsOnlyInstance(), c.runs) << c.other;
    second.close();
  }
}

TEST(JustOne, LetsTheNameGoWhenItEnds) {
  TempFolder folder;
  // The first guard holds the name until reset. The temporary in the next line is built and
  // destroyed in one statement and only reports that it could not own the name.
  auto first = std::make_unique<app::TJustOne>("/x/vortaboot", folder.path(), nullptr);
  ASSERT_TRUE(first->Owned());
  EXPECT_FALSE(app::TJustOne("/y/vortaboot", folder.path(), nullptr).Owned());
  first.reset();
  EXPECT_TRUE(app::TJustOne("/y/vortaboot", folder.path(), nullptr).Owned());
}

TEST(JustOne, MakesAMissingLockFolderForTheUserAlone) {
  TempFolder folder;
  const fs::path locks = folder / "runtime";
  app::TJustOne guard("/x/vortaboot", locks, nullptr);
  EXPECT_TRUE(guard.Owned());
  // A lock folder that is missing is created with owner-only permissions (0700).
  EXPECT_EQ(fs::status(locks).permissions(), fs::perms::owner_all);
}

TEST(JustOne, RefusesALockFolderOfAnotherUser) {
  TempFolder folder;
  const fs::path locks = folder / "foreign";
  fs::create_directory(locks);
  QProcess chown;
  chown.start("chown", {"65534", QString::fromStdString(locks.string())});
  // Giving the folder to uid 65534 needs privileges; without them the test is skipped rather than
  // failed.
  if (!chown.waitForFinished() || chown.exitCode() != 0) GTEST_SKIP() << "cannot give a folder away here";
  app::TJustOne guard("/x/vortaboot", locks, nullptr);
  EXPECT_FALSE(guard.Owned());
  EXPECT_FALSE(guard.Failure().empty());
}

// The condition is polled every 20 ms, and false is returned only once the 20-second deadline has
// passed with the condition still false.
bool WaitFor(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QThread::msleep(20);
  }
  return true;
}

// The real program, copied to a folder of its own, on a display of its own,
// with a pseudo-terminal for its one COM port so that no box holds its
// start-up.
class RealProgram {
 public:
  // The copy writes its vortaboot.ini beside itself in the temporary folder. The pseudo-terminal's
  // slave is linked as com1 in the folder named by VORTABOOT_PORTS, XDG_RUNTIME_DIR puts the lock
  // folder under runtime, and the offscreen platform needs no display.
  RealProgram() {
    fs::copy_file(VORTABOOT_PROGRAM, folder / "vortaboot");
    fs::create_directory(folder / "ports");
    char name[256];
    // Both ends stay open for the program's whole run, so the port it opens keeps a live terminal
    // behind it.
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
    fs::create_symlink(name, folder / "ports" / "com1");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString((folder / "runtime").string()));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString((folder / "config").string()));
    environment.insert("VORTABOOT_PORTS", QString::fromStdString((folder / "ports").string()));
    process.setProcessEnvironment(environment);
  }
  ~RealProgram() {
    // The process is killed and waited for before the terminal's descriptors are closed and the
    // folder is removed.
    process.kill();
    process.waitForFinished();
    ::close(master_);
    ::close(slave_);
  }

  // Started, and its window shown: its configuration file appears then, after the lock.
  bool startAndWaitForTheWindow() {
    process.start(QString::fromStdString((folder / "vortaboot").string()), {});
    return process.waitForStarted() && WaitFor([&] { return fs::exists(folder / "vortaboot.ini"); });
  }

  TempFolder folder;
  QProcess process;

 private:
  int master_ = -1;
  int slave_ = -1;
};

TEST(JustOne, IsReleasedByTheSystemWhenTheHoldingProgramDies) {
  RealProgram running;
  ASSERT_TRUE(running.startAndWaitForTheWindow());
  // A guard for the same file name in another folder is refused while the program runs.
  EXPECT_FALSE(app::TJustOne("/elsewhere/vortaboot", running.folder / "runtime", nullptr).Owned());
  // A kill gives the program no chance to clean up, so only the system can free the name
  // afterwards.
  running.process.kill();
  running.process.waitForFinished();
  EXPECT_TRUE(app::TJustOne("/elsewhere/vortaboot", running.folder / "runtime", nullptr).Owned());
}

// Logging out, a service manager stopping it, Ctrl+C in the terminal that
// started it: the window closes as its close box does, configuration saved.
TEST(StopSignals, CloseTheWindowAsItsCloseBoxDoes) {
  // Each signal gets a fresh program in a fresh folder, so one run's configuration file cannot
  // pass for another's.
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    RealProgram running;
    ASSERT_TRUE(running.startAndWaitForTheWindow()) << signal;
    ::kill(static_cast<pid_t>(running.process.processId()), signal);
    ASSERT_TRUE(running.process.waitForFinished(10000)) << signal;
    // A normal exit with code 0 shows that the signal was handled as a close and did not end the
    // process outright.
    EXPECT_EQ(running.process.exitStatus(), QProcess::NormalExit) << signal;
    EXPECT_EQ(running.process.exitCode(), 0) << signal;
    const std::string config = ReadFileText(running.folder / "vortaboot.ini");
    // The MainWindow section, written at close, shows that the configuration was saved.
    EXPECT_NE(config.find("[MainWindow]"), std::string::npos) << signal << ": " << config;
  }
}

}  // namespace
}  // namespace vortaboot::testing
