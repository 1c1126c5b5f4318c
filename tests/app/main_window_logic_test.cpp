// The main window's logic through a view that only records what it is
// asked, and the three jobs against the simulated device: the order of what
// the user sees, the buttons locked while a job runs, the journal record
// kept before the closing box, and a stop during a firmware load.

#include "app/main_window_logic.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "link_fixture.h"
#include "operations/journal.h"
#include "scripted_host.h"
#include "simulated_device.h"
#include "temp_folder.h"

namespace vortaboot::app {
namespace {

namespace fs = std::filesystem;
using operations::JobOutcome;

// Writes what the logic asks of the view into the same list as the host's
// progress window and boxes, so the order of both can be checked.
class RecordingView : public MainWindowView {
 public:
  explicit RecordingView(std::vector<std::string>& events) : events_(events) {}
  void setCaption(const std::string& caption) override { events_.push_back("caption:" + caption); }
  FormPlacement placement() const override { return {}; }
  void applyPlacement(const FormPlacement&) override {}
  void setFirmwareFolder(const fs::path&) override {}
  void setButtonsEnabled(bool enabled) override {
    buttonsEnabled = enabled;
    events_.push_back(enabled ? "buttons-on" : "buttons-off");
  }
  void showDefaultError(const std::string& text) override { events_.push_back("default-error:" + text); }
  void closeWindow() override { events_.push_back("close"); }

  bool buttonsEnabled = true;

 private:
  std::vector<std::string>& events_;
};

// The host's boxes in the list of events too, each with what the journal
// held as it opened.
class BoxRecordingHost : public testing::ScriptedHost {
 public:
  void showError(const std::string& text) override {
    box("error:" + text);
    ScriptedHost::showError(text);
  }
  void showInformation(const std::string& text) override {
    box("information:" + text);
    ScriptedHost::showInformation(text);
  }

  fs::path journal;
  std::vector<std::vector<operations::JobRecord>> journalAtBox;

 private:
  void box(const std::string& event) {
    events.push_back(event);
    journalAtBox.push_back(operations::ReadJournal(journal, 100).records);
  }
};

// The journal goes to the test's own folder while the rig lives.
class StateHome {
 public:
  explicit StateHome(const fs::path& folder) {
    if (const char* state = std::getenv("XDG_STATE_HOME")) saved_ = state;
    ::setenv("XDG_STATE_HOME", folder.c_str(), 1);
  }
  ~StateHome() { saved_ ? ::setenv("XDG_STATE_HOME", saved_->c_str(), 1) : ::unsetenv("XDG_STATE_HOME"); }

 private:
  std::optional<std::string> saved_;
};

struct LogicRig : ::testing::Test {
  LogicRig() {
    fs::create_directories(binFolder());
    host.journal = journalFile();
    logic.FormShow();
    host.events.clear();
  }
  ~LogicRig() override { fs::current_path(savedCurrentFolder); }

  fs::path binFolder() const { return folder / "bin"; }
  fs::path journalFile() const { return folder / "state" / "vortaboot" / "journal.jsonl"; }
  WindowEnvironment environment() {
    return {link.ports,
            link.clock,
            link.priority,
            binFolder() / "vortaboot",
            folder / "fallback",
            folder / "locks",
            [] {
              return operations::LocalDateTime{2024, 12, 4, 9, 5};
            },
            {folder / "Documents", [](const fs::path&) { return true; }},
            [](int, const std::string&) { return platform::PortAdapter{}; }};
  }
  // A firmware image of `pages` pages for the simulated device, at 0x8000.
  fs::path writeImage(const std::string& name, std::size_t pages) const {
    const sim::DeviceIdentity identity;
    std::vector<std::uint8_t> image(pages * 2048, 0x5A);
    image.insert(image.end(), {identity.deviceType, static_cast<std::uint8_t>(identity.deviceVersion & 0xFF),
                               static_cast<std::uint8_t>(identity.deviceVersion >> 8), 0x00, 0x80, 0x00, 0x00});
    testing::WriteFileBytes(binFolder() / name, image);
    return binFolder() / name;
  }
  std::vector<operations::JobRecord> journal() const { return operations::ReadJournal(journalFile(), 100).records; }

  fs::path savedCurrentFolder = fs::current_path();
  testing::TempFolder folder;
  StateHome stateHome{folder / "state"};
  testing::LinkRig link;
  testing::SimulatedDevice device{link.line};
  BoxRecordingHost host;
  RecordingView view{host.events};
  MainWindowLogic logic{environment(), view, host, link.ui};
};

// Boxes and locks, job by job, in the order the user meets them.
std::vector<std::string> Milestones(const std::vector<std::string>& events) {
  std::vector<std::string> kept;
  for (const auto& event : events) {
    const bool milestone = event.rfind("buttons-", 0) == 0 || event.rfind("error:", 0) == 0 ||
                           event.rfind("information:", 0) == 0 || event.rfind("dialog-", 0) == 0 ||
                           event == "label:Переподключите питание МК" || event == "window-created" || event == "close";
    if (milestone) kept.push_back(event.substr(0, event.find(' ')));
  }
  return kept;
}

// The three steps of an upgrade, each with the buttons locked from before
// the power-cycle prompt to after its closing box, and the record of each
// job in the journal before that box opens.
TEST_F(LogicRig, TheThreeStepsRunInOrderEachLockedAndJournalledBeforeItsBox) {
  std::vector<bool> lockedAtBox;
  host.onMessageBox = [&] { lockedAtBox.push_back(!view.buttonsEnabled && logic.JobRunning() && !logic.CanClose()); };

  logic.bGetParamsClick();
  const fs::path saved = binFolder() / "2024_12_04_09_05.pset";
  ASSERT_TRUE(fs::exists(saved)) << ::testing::PrintToString(host.events);
  host.firmwareFile = writeImage("new.rom", 2);
  logic.bLoadProgClick();
  host.settingsFile = saved;
  logic.bSetParamsClick();

  EXPECT_EQ(Milestones(host.events),
            (std::vector<std::string>{"buttons-off", "window-created", "label:Переподключите", "information:Настройки",
                                      "buttons-on", "buttons-off", "dialog-firmware", "window-created",
                                      "label:Переподключите", "information:Загрузка", "buttons-on", "buttons-off",
                                      "window-created", "label:Переподключите", "dialog-settings",
                                      "information:Настройки", "buttons-on"}))
      << ::testing::PrintToString(host.events);
  EXPECT_EQ(lockedAtBox, (std::vector<bool>{true, true, true})) << "no click, no close while a box of a job is open";
  EXPECT_TRUE(view.buttonsEnabled);
  EXPECT_TRUE(logic.CanClose());
  EXPECT_FALSE(host.windowAlive) << "the progress window is gone";

  const struct {
    const char* job;
    const char* unit;
  } expected[] = {{"read-settings", "block"}, {"load-firmware", "page"}, {"write-settings", "range"}};
  ASSERT_EQ(host.journalAtBox.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i].job);
    ASSERT_EQ(host.journalAtBox[i].size(), i + 1) << "kept before its closing box";
    const operations::JobRecord& record = host.journalAtBox[i].back();
    EXPECT_EQ(record.job, expected[i].job);
    EXPECT_EQ(record.outcome, JobOutcome::Completed);
    EXPECT_EQ(record.comNumber, 1);
    EXPECT_FALSE(record.exitStatus) << "the window has no exit status";
    EXPECT_EQ(record.unit, expected[i].unit);
    EXPECT_GT(record.total, 0);
    EXPECT_EQ(record.done, record.total);
  }
  EXPECT_EQ(journal().size(), 3u) << "one record each, kept once";
}

// A job that ends without its closing message unlocks the buttons all the
// same and leaves its record: the file dialog closed without a file, and a
// device that never answers, cancelled during the wait.
TEST_F(LogicRig, AJobThatEndsEarlyUnlocksTheButtonsAndLeavesItsRecord) {
  logic.bLoadProgClick();  // no file chosen
  EXPECT_EQ(Milestones(host.events), (std::vector<std::string>{"buttons-off", "dialog-firmware", "buttons-on"}));

  host.events.clear();
  device.device.setup.silentPolls = 1'000'000;
  int pumps = 0;
  host.onPump = [&] {
    if (++pumps == 5) host.cancelClicked = true;
  };
  logic.bGetParamsClick();
  EXPECT_EQ(Milestones(host.events),
            (std::vector<std::string>{"buttons-off", "window-created", "label:Переподключите", "buttons-on"}))
      << "cancelled silently: " << ::testing::PrintToString(host.events);
  EXPECT_TRUE(view.buttonsEnabled);
  EXPECT_FALSE(host.windowAlive);

  const auto records = journal();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].outcome, JobOutcome::NoFile);
  EXPECT_EQ(records[1].outcome, JobOutcome::Cancelled);
}

// A stop while a firmware load runs (the cancel that a close request sets,
// and the close itself asked for): the load stops between pages, says how
// far it got in its error box, with its record already kept; only then are
// the buttons unlocked and the window closed.
TEST_F(LogicRig, AStopDuringAFirmwareLoadEndsBetweenPagesThenTheWindowCloses) {
  host.firmwareFile = writeImage("four.rom", 4);
  bool closeAskedDuringTheJob = false;
  link.ui.onPump = [&] {  // the link's waits keep the window alive
    if (device.device.program.empty() || host.cancelClicked) return;
    host.cancelClicked = true;
    logic.CloseAfterJob();
    closeAskedDuringTheJob = logic.JobRunning();
  };
  logic.bLoadProgClick();

  EXPECT_TRUE(closeAskedDuringTheJob);
  const auto milestones = Milestones(host.events);
  ASSERT_GE(milestones.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(milestones.end() - 3, milestones.end()),
            (std::vector<std::string>{"error:Прошивка", "buttons-on", "close"}))
      << ::testing::PrintToString(host.events);
  EXPECT_EQ(std::count(milestones.begin(), milestones.end(), "close"), 1);
  ASSERT_EQ(host.journalAtBox.size(), 1u);
  ASSERT_EQ(host.journalAtBox[0].size(), 1u) << "kept before the box";
  const operations::JobRecord& record = host.journalAtBox[0][0];
  EXPECT_EQ(record.outcome, JobOutcome::Cancelled);
  EXPECT_EQ(record.total, 4);
  EXPECT_GT(record.done, 0);
  EXPECT_LT(record.done, 4) << "stopped between pages";
  EXPECT_NE(host.errors.at(0).find("запрограммировано страниц " + std::to_string(record.done) + " из 4"),
            std::string::npos)
      << host.errors.at(0);
}

}  // namespace
}  // namespace vortaboot::app
