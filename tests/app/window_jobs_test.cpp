// The three device jobs started from their buttons against the simulated
// device: what the user sees, what reaches the device and the disk, and
// that the window is locked while a job runs.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <iostream>
#include <sstream>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <fstream>

#include "app/qt/modal_dialogs.h"
#include "app/qt/progress_form.h"
#include "operations/journal.h"
#include "operations/settings_file.h"
#include "sim/default_settings.h"
#include "simulated_device.h"
#include "window_rig.h"

namespace vortaboot::testing {
namespace {

namespace fs = std::filesystem;

app::TProgressForm* ShownProgressWindow() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    auto* form = qobject_cast<app::TProgressForm*>(window);
    if (form && form->isVisible()) return form;
  }
  return nullptr;
}

std::vector<std::uint8_t> FileBytes(const fs::path& file) {
  const std::string text = ReadFileText(file);
  return {text.begin(), text.end()};
}

struct WindowJob : ::testing::Test {
  WindowJob() {
    form->show();
    rig.dialogs.onBox = [this] { whileBoxOpen(); };
  }

  void click(const char* button) { form->findChild<QPushButton*>(button)->click(); }

  // A box of a job that ends normally stands over the progress window; the
  // window is locked until the job has cleaned up.
  void whileBoxOpen() {
    progressShownAtBox = ShownProgressWindow() != nullptr;
    if (progressShownAtBox)
      labelAtBox = ShownProgressWindow()->findChild<QLabel*>("ProgressLabel")->text().toStdString();
    portOpenAtBox = form->Link()->PortHandle != nullptr;
    for (const char* name : {"bRS232", "bGetParams", "bLoadProg", "bSetParams"}) {
      EXPECT_FALSE(form->findChild<QPushButton*>(name)->isEnabled()) << name;
    }
    EXPECT_FALSE(form->close()) << "a running job keeps the window open";
  }

  void expectIdleAfterJob() {
    EXPECT_EQ(ShownProgressWindow(), nullptr);
    EXPECT_EQ(form->findChild<app::TProgressForm*>(), nullptr);
    EXPECT_EQ(form->Link()->PortHandle, nullptr);
    EXPECT_TRUE(form->isVisible());
    for (const char* name : {"bRS232", "bGetParams", "bLoadProg", "bSetParams"}) {
      EXPECT_TRUE(form->findChild<QPushButton*>(name)->isEnabled()) << name;
    }
  }

  WindowRig rig;
  SimulatedDevice device{rig.line};
  std::unique_ptr<app::TMainForm> form = rig.makeForm();
  bool progressShownAtBox = false;
  bool portOpenAtBox = false;
  std::string labelAtBox;
};

TEST_F(WindowJob, ReadSettingsSavesTheDeviceSettingsBesideTheProgram) {
  click("bGetParams");

  EXPECT_EQ(rig.dialogs.informations, std::vector<std::string>{"Настройки сохранены в файл " +
                                                               (rig.binFolder() / "2024_12_04_09_05.pset").string()});
  EXPECT_TRUE(progressShownAtBox);
  EXPECT_TRUE(portOpenAtBox);
  expectIdleAfterJob();
  const auto saved = operations::TakeSettingsFileApart(FileBytes(rig.binFolder() / "2024_12_04_09_05.pset"));
  EXPECT_EQ(saved.deviceVersion, device.device.setup.identity.deviceVersion);
  const auto& space = device.device.settings.bytes;
  EXPECT_EQ(saved.settingsData, std::vector<std::uint8_t>(space.begin() + 32, space.end()));
}

// An installed copy may not write beside itself: the file goes to the user's
// own folder, made on demand, and the box names it in full.
TEST_F(WindowJob, ReadSettingsGoesToTheUsersFolderWhenTheProgramsFolderIsNotWritable) {
  rig.binFolderWritable = false;
  click("bGetParams");

  const fs::path file = rig.perUserFolder() / "2024_12_04_09_05.pset";
  EXPECT_EQ(rig.dialogs.informations, std::vector<std::string>{"Настройки сохранены в файл " + file.string()});
  EXPECT_EQ(fs::file_size(file), 4066u);
  EXPECT_FALSE(fs::exists(rig.binFolder() / "2024_12_04_09_05.pset"));
  expectIdleAfterJob();
}

// A per-user folder that cannot be made is reported before the port opens,
// so the user is never asked to power-cycle the device for nothing.
TEST_F(WindowJob, ReadSettingsStopsBeforeThePortWhenTheFolderCannotBeMade) {
  rig.binFolderWritable = false;
  std::ofstream(rig.folder / "Documents") << "a file where the folder should be";
  const auto opensBefore = rig.ports.opens.size();
  click("bGetParams");

  EXPECT_EQ(rig.ports.opens.size(), opensBefore);
  ASSERT_EQ(rig.dialogs.errors.size(), 1u);
  EXPECT_EQ(
      rig.dialogs.errors[0].rfind("Не удалось создать папку для файлов настроек " + rig.perUserFolder().string(), 0),
      0u)
      << rig.dialogs.errors[0];
  EXPECT_TRUE(rig.dialogs.informations.empty());
  expectIdleAfterJob();
}

TEST_F(WindowJob, LoadFirmwareProgramsTheImageChosenInOpenDialog1) {
  WriteFirmwareImage(rig.folder / "new.rom", 3);
  rig.dialogs.firmwareFile = rig.folder / "new.rom";
  click("bLoadProg");

  EXPECT_EQ(rig.dialogs.fileDialogs,
            std::vector<std::string>{"OpenDialog1|" + rig.binFolder().string() + "|Файлы прошивок (*.rom)"});
  EXPECT_EQ(rig.dialogs.informations,
            std::vector<std::string>{
                "Загрузка окончена. Производится сброс настроек. Через 10 секуд отключите МК от компьютера."});
  EXPECT_TRUE(rig.dialogs.errors.empty());
  EXPECT_TRUE(progressShownAtBox);
  expectIdleAfterJob();
  const auto image = FileBytes(rig.folder / "new.rom");
  ASSERT_EQ(device.device.program.size(), 3u);
  for (std::uint32_t page = 0; page < 3; ++page) {
    const auto& programmed = device.device.program.at(0x8000 + 2048 * page);
    EXPECT_TRUE(std::equal(programmed.begin(), programmed.end(), image.begin() + 2048 * page)) << page;
  }
}

TEST_F(WindowJob, LoadFirmwareWithoutAChosenFileOpensNothing) {
  const auto opensBefore = rig.ports.opens.size();
  click("bLoadProg");
  EXPECT_EQ(rig.ports.opens.size(), opensBefore);
  EXPECT_TRUE(rig.dialogs.informations.empty());
  EXPECT_TRUE(rig.dialogs.errors.empty());
  expectIdleAfterJob();
}

// Loading no page would still reset the device's settings: an image without
// one is refused in an error box before anyone is asked to power-cycle.
TEST_F(WindowJob, LoadFirmwareRefusesAnImageWithoutAWholePageBeforeThePortOpens) {
  WriteFirmwareImage(rig.folder / "empty.rom", 0);
  rig.dialogs.firmwareFile = rig.folder / "empty.rom";
  const auto opensBefore = rig.ports.opens.size();
  const auto settingsBefore = device.device.settings.bytes;
  click("bLoadProg");

  EXPECT_EQ(rig.ports.opens.size(), opensBefore);
  EXPECT_EQ(rig.dialogs.errors, std::vector<std::string>{"Файл прошивки слишком короткий: длина 7 байт, в нём нет "
                                                         "ни одной целой страницы (2048 байт)."});
  EXPECT_FALSE(progressShownAtBox) << "no power-cycle prompt before the refusal";
  EXPECT_TRUE(rig.dialogs.informations.empty());
  EXPECT_TRUE(device.device.settings.bytes == settingsBefore) << "no reset marker";
  expectIdleAfterJob();
}

// The settings file is chosen once the device has answered; one whose own
// table reaches past its end is refused then, before the device's table is
// read or anything written.
TEST_F(WindowJob, WriteSettingsRefusesAFileCutShortBeforeReadingTheDevice) {
  const auto space = device.device.settings.bytes;
  auto file = operations::ComposeSettingsFile(device.device.setup.identity.deviceVersion,
                                              std::vector<std::uint8_t>(space.begin() + 32, space.end()));
  file.resize(100);
  std::ofstream(rig.folder / "cut.pset", std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  rig.dialogs.settingsFile = rig.folder / "cut.pset";
  click("bSetParams");

  EXPECT_EQ(rig.dialogs.errors,
            std::vector<std::string>{"Файл настроек повреждён: запись 2 выходит за пределы файла."});
  EXPECT_EQ(labelAtBox, "Переподключите питание МК") << "refused before \"Чтение FAT...\"";
  EXPECT_TRUE(rig.dialogs.informations.empty());
  EXPECT_TRUE(device.device.settings.bytes == space);
  expectIdleAfterJob();
}

TEST_F(WindowJob, WriteSettingsPutsASavedFileBackIntoTheDevice) {
  click("bGetParams");
  const auto original = device.device.settings.bytes;
  const sim::SettingsRange range = sim::defaultRanges().at(1);
  // A range's content, without the four bytes at its end that a write leaves.
  std::fill_n(device.device.settings.bytes.begin() + range.offset, range.length - 4, 0x5A);

  rig.dialogs.settingsFile = rig.binFolder() / "2024_12_04_09_05.pset";
  click("bSetParams");

  EXPECT_EQ(rig.dialogs.informations.back(), "Настройки записаны в МК");
  EXPECT_TRUE(rig.dialogs.errors.empty());
  EXPECT_EQ(rig.dialogs.fileDialogs.back().rfind("OpenDialog2|", 0), 0u);
  EXPECT_NE(rig.dialogs.fileDialogs.back().find("|Файлы настроек (*.pset)"), std::string::npos);
  expectIdleAfterJob();
  EXPECT_TRUE(device.device.settings.bytes == original);
}

// An error the job lets out is shown once the job has closed the port and
// taken its window down, with the period the default display adds.
TEST_F(WindowJob, AnErrorTheJobLetsOutGoesToTheDefaultDisplayAfterItsCleanUp) {
  // Every name of the minute taken: the settings file cannot be made.
  std::ofstream(rig.binFolder() / "2024_12_04_09_05.pset");
  for (int n = 2; n <= 999; ++n) std::ofstream(rig.binFolder() / ("2024_12_04_09_05_" + std::to_string(n) + ".pset"));
  click("bGetParams");

  ASSERT_EQ(rig.dialogs.defaultErrors.size(), 1u);
  const std::string& shown = rig.dialogs.defaultErrors[0];
  EXPECT_EQ(shown, "vortaboot|Не удалось записать файл настроек " +
                       (rig.binFolder() / "2024_12_04_09_05.pset").string() +
                       ": заняты все имена этой минуты до _999.");
  EXPECT_EQ(shown.back(), '.');
  EXPECT_FALSE(progressShownAtBox);
  EXPECT_FALSE(portOpenAtBox);
  EXPECT_TRUE(rig.dialogs.informations.empty());
  expectIdleAfterJob();
}

// Each job from the window leaves one record in the journal, whatever its end.
TEST_F(WindowJob, EveryJobLeavesOneRecordInTheJournal) {
  click("bGetParams");
  click("bLoadProg");                                   // no file chosen
  rig.dialogs.settingsFile = rig.folder / "gone.pset";  // cannot be read
  click("bSetParams");

  const auto journal = operations::ReadJournal(rig.journalFile(), 10);
  ASSERT_EQ(journal.records.size(), 3u);
  const auto& read = journal.records[0];
  EXPECT_EQ(read.job, "read-settings");
  EXPECT_EQ(read.outcome, operations::JobOutcome::Completed);
  EXPECT_EQ(read.message, "Настройки сохранены в файл " + (rig.binFolder() / "2024_12_04_09_05.pset").string());
  EXPECT_EQ(read.deviceVersion, device.device.setup.identity.deviceVersion);
  EXPECT_EQ(read.done, 127);
  EXPECT_EQ(read.fileSize, 4066u);
  EXPECT_EQ(read.exitStatus, std::nullopt) << "the window has no exit status";
  EXPECT_EQ(journal.records[1].job, "load-firmware");
  EXPECT_EQ(journal.records[1].outcome, operations::JobOutcome::NoFile);
  EXPECT_EQ(journal.records[2].job, "write-settings");
  EXPECT_EQ(journal.records[2].outcome, operations::JobOutcome::Failed);
  EXPECT_EQ(journal.records[2].message.rfind("Не удалось прочитать файл настроек", 0), 0u)
      << journal.records[2].message;
}

// The record keeps the adapter's latency timer where it is known: what the
// open port says (Linux, after asking for low latency), else what the system
// keeps for the adapter (Windows' FTDI driver); a timer that slows the job
// is told once, beside the journal's own warnings.
TEST(WindowJobLatency, TheRecordKeepsTheTimerInEffectAndASlowOneIsToldOnce) {
  struct Case {
    const char* system;
    std::optional<std::uint32_t> port;
    std::optional<int> adapter;
    std::optional<int> recorded;
    bool told;
  };
  for (const Case& c : {
           Case{"low latency granted", 1, std::nullopt, 1, false},
           Case{"an untuned FTDI adapter", std::nullopt, 16, 16, true},
           Case{"the port wins", 1, 16, 1, true},
           Case{"nothing known", std::nullopt, std::nullopt, std::nullopt, false},
       }) {
    WindowRig rig;
    SimulatedDevice device{rig.line};
    rig.line.latencyTimerMs = c.port;
    auto environment = rig.environment();
    static std::optional<int> adapterLatency;
    adapterLatency = c.adapter;
    environment.adapters = [](int, const std::string&) {
      platform::PortAdapter adapter;
      adapter.vendorId = "0403";
      adapter.latencyTimerMs = adapterLatency;
      return adapter;
    };
    auto form = std::make_unique<app::TMainForm>(environment);
    form->show();
    std::ostringstream errors;
    std::streambuf* const saved = std::cerr.rdbuf(errors.rdbuf());
    form->findChild<QPushButton*>("bGetParams")->click();
    std::cerr.rdbuf(saved);
    const auto journal = operations::ReadJournal(rig.journalFile(), 10).records;
    ASSERT_EQ(journal.size(), 1u) << c.system;
    EXPECT_EQ(journal[0].outcome, operations::JobOutcome::Completed) << c.system;
    EXPECT_EQ(journal[0].adapterLatencyMs, c.recorded) << c.system;
    const std::string told = errors.str();
    const auto advice = told.find("Latency Timer = 1");
    EXPECT_EQ(advice != std::string::npos, c.told) << c.system << ": " << told;
    if (c.told) {
      EXPECT_EQ(told.find("Latency Timer = 1", advice + 1), std::string::npos) << "once";
    }
  }
}

// A stop signal closes the window as its close box does; a firmware load
// under way stops at its next page first and says how far it got.
TEST_F(WindowJob, CloseRequestDuringAFirmwareLoadStopsBetweenPagesThenCloses) {
  WriteFirmwareImage(rig.folder / "new.rom", 4);
  rig.dialogs.firmwareFile = rig.folder / "new.rom";
  rig.dialogs.onBox = {};
  std::size_t pagesAtRequest = 0;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (device.device.program.empty()) return;
    watch.stop();
    pagesAtRequest = device.device.program.size();
    EXPECT_FALSE(form->CloseWhenIdle()) << "not closed while the job runs";
    EXPECT_TRUE(form->isVisible()) << "not while the job runs";
  });
  watch.start(0);
  click("bLoadProg");

  ASSERT_EQ(pagesAtRequest, 1u);
  const std::size_t programmed = device.device.program.size();
  EXPECT_GE(programmed, pagesAtRequest);
  EXPECT_LE(programmed, pagesAtRequest + 1) << "at most the page under way is finished, no further one begun";
  EXPECT_EQ(rig.dialogs.errors,
            std::vector<std::string>{"Прошивка загружена не полностью: запрограммировано страниц " +
                                     std::to_string(programmed) +
                                     " из 4. Пока шаг 2 (загрузка прошивки) не выполнен заново до конца, "
                                     "МК использовать нельзя."});
  EXPECT_TRUE(rig.dialogs.informations.empty());
  EXPECT_FALSE(form->isVisible()) << "closed once the job ended";
  EXPECT_NE(ReadFileText(rig.configFile()).find("[MainWindow]"), std::string::npos) << "configuration saved";
}

// A dialog open in a handler (the port dialog, say) is closed first, as its
// close box would, so that a stop never waits for somebody to answer it.
TEST_F(WindowJob, CloseRequestClosesAnOpenDialogFirst) {
  QDialog dialog(form.get());
  bool closedUnderTheDialog = true;
  QTimer::singleShot(0, [&] { closedUnderTheDialog = form->CloseWhenIdle(); });
  QTimer::singleShot(5000, &dialog, [&] { dialog.done(QDialog::Accepted); });  // fails the test, never hangs it
  EXPECT_EQ(dialog.exec(), QDialog::Rejected) << "closed as by its close box";
  EXPECT_FALSE(closedUnderTheDialog);
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(form->CloseWhenIdle());
  EXPECT_FALSE(form->isVisible());
}

// The record is kept when the job ends, before its closing box: a box left
// open, or a program ended under it, costs no record, and the time the box
// stands open is no part of the job's.
TEST_F(WindowJob, TheRecordIsKeptBeforeTheClosingBox) {
  std::vector<operations::JobRecord> atBox;
  rig.dialogs.onBox = [&] {
    const auto journal = operations::ReadJournal(rig.journalFile(), 10).records;
    atBox.push_back(journal.empty() ? operations::JobRecord{} : journal.back());
    rig.clock.advance(600'000);  // ten minutes before anyone presses OK
  };
  click("bGetParams");
  rig.dialogs.settingsFile = rig.folder / "gone.pset";
  click("bSetParams");
  WriteFirmwareImage(rig.folder / "new.rom", 4);
  rig.dialogs.firmwareFile = rig.folder / "new.rom";
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (device.device.program.empty()) return;
    watch.stop();
    form->CloseWhenIdle();  // a stop after the first page
  });
  watch.start(0);
  click("bLoadProg");

  const struct {
    const char* job;
    operations::JobOutcome outcome;
    std::string message;
  } expected[] = {
      {"read-settings", operations::JobOutcome::Completed,
       "Настройки сохранены в файл " + (rig.binFolder() / "2024_12_04_09_05.pset").string()},
      {"write-settings", operations::JobOutcome::Failed, "Не удалось прочитать файл настроек"},
      {"load-firmware", operations::JobOutcome::Cancelled, "Прошивка загружена не полностью"},
  };
  ASSERT_EQ(atBox.size(), std::size(expected));
  for (std::size_t i = 0; i < atBox.size(); ++i) {
    EXPECT_EQ(atBox[i].job, expected[i].job);
    EXPECT_EQ(atBox[i].outcome, expected[i].outcome) << expected[i].job;
    EXPECT_EQ(atBox[i].message.rfind(expected[i].message, 0), 0u) << atBox[i].message;
    EXPECT_LT(atBox[i].durationSeconds, 600) << expected[i].job;
  }
  EXPECT_EQ(operations::ReadJournal(rig.journalFile(), 10).records.size(), 3u) << "one record each";
  EXPECT_FALSE(form->isVisible()) << "closed once the load ended";
}

// What a stop signal does when a job's closing box is open: the box closes
// as its close box would, then the window, with its configuration saved.
// The real boxes are shown here, each with its own message loop.
TEST(WindowStop, ClosesAnOpenClosingBoxAndThenTheWindow) {
  WindowRig rig;
  SimulatedDevice device{rig.line};
  app::ModalDialogs boxes;
  app::MainFormEnvironment scripted = rig.environment();
  app::TMainForm form({scripted.ports, scripted.clock, scripted.priority, boxes, scripted.executablePath,
                       scripted.configFallbackFolder, scripted.instanceLockFolder, scripted.localTime,
                       scripted.settingsFolders});
  form.show();
  std::string boxText;
  std::size_t recordsAtBox = 0;
  std::vector<bool> closed;
  // Once the box is up: what it says and what the journal holds, then, as
  // the stop-signal check does, close requests until the window is closed.
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (closed.empty() && !box) return;
    if (closed.empty()) {
      boxText = box->text().toStdString();
      recordsAtBox = operations::ReadJournal(rig.journalFile(), 10).records.size();
    }
    closed.push_back(form.CloseWhenIdle());
    if (closed.back()) check.stop();
  });
  check.start(10);
  // A box nothing closed fails the test instead of hanging it.
  QTimer safety;
  safety.setSingleShot(true);
  QObject::connect(&safety, &QTimer::timeout, [] {
    if (QWidget* modal = QApplication::activeModalWidget()) modal->hide();
  });
  safety.start(20000);
  form.findChild<QPushButton*>("bGetParams")->click();
  QTRY_VERIFY_WITH_TIMEOUT(!closed.empty() && closed.back(), 5000);

  EXPECT_EQ(boxText, "Настройки сохранены в файл " + (rig.binFolder() / "2024_12_04_09_05.pset").string());
  EXPECT_EQ(recordsAtBox, 1u) << "kept before the box";
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(closed.front(), false) << "the box first";
  EXPECT_NE(ReadFileText(rig.configFile()).find("[MainWindow]"), std::string::npos) << "configuration saved";
  EXPECT_TRUE(fs::exists(rig.binFolder() / "2024_12_04_09_05.pset"));
}

TEST_F(WindowJob, CloseRequestWithoutAJobClosesAtOnceAndSavesTheConfiguration) {
  EXPECT_TRUE(form->CloseWhenIdle());
  EXPECT_FALSE(form->isVisible());
  EXPECT_NE(ReadFileText(rig.configFile()).find("[MainWindow]"), std::string::npos);
}

// A device that never answers keeps the job waiting until the user cancels.
TEST(WindowJobCancel, EndsTheWaitSilentlyOnTheCancelButtonOrEsc) {
  const struct {
    const char* how;
    std::function<void(app::TProgressForm&)> cancel;
  } cases[] = {
      {"Cancel clicked", [](app::TProgressForm& f) { f.findChild<QPushButton*>("BitBtn1")->click(); }},
      {"Esc pressed", [](app::TProgressForm& f) { QTest::keyClick(&f, Qt::Key_Escape); }},
  };
  for (const auto& c : cases) {
    WindowRig rig;
    auto form = rig.makeForm();
    form->show();
    std::string labelAtCancel;
    QTimer::singleShot(0, [&] {
      app::TProgressForm* progress = ShownProgressWindow();
      ASSERT_NE(progress, nullptr) << c.how;
      labelAtCancel = progress->findChild<QLabel*>("ProgressLabel")->text().toStdString();
      c.cancel(*progress);
    });
    form->findChild<QPushButton*>("bGetParams")->click();

    EXPECT_EQ(labelAtCancel, "Переподключите питание МК") << c.how;
    EXPECT_TRUE(rig.dialogs.informations.empty()) << c.how;
    EXPECT_TRUE(rig.dialogs.errors.empty()) << c.how;
    EXPECT_TRUE(rig.dialogs.defaultErrors.empty()) << c.how;
    EXPECT_EQ(ShownProgressWindow(), nullptr) << c.how;
    EXPECT_EQ(form->Link()->PortHandle, nullptr) << c.how;
    EXPECT_FALSE(rig.line.writes.empty()) << c.how << ": the device was polled";
  }
}

}  // namespace
}  // namespace vortaboot::testing
