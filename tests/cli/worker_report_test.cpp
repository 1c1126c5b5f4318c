// What a worker's lines tell, and the record written for a worker that
// ended without its own.

#include "cli/worker_report.h"

#include <gtest/gtest.h>

namespace vortaboot::cli {
namespace {

// Builds the report of a worker on COM2 (port 2, device /dev/ttyUSB1) with the given exit status,
// passing each line to takeErrorLine in turn, so a test sees what the report keeps from a whole
// sequence of lines and not from one line alone.
WorkerReport reportOf(const std::vector<std::string>& errorLines, int status) {
  WorkerReport report;
  report.port = 2;
  report.portDevice = "/dev/ttyUSB1";
  report.status = status;
  // Order matters: the first test expects only the earliest line with the program prefix to become
  // firstError, while a later step line replaces an earlier one.
  for (const auto& line : errorLines) report.takeErrorLine(line);
  return report;
}

TEST(WorkerReport, TheFirstErrorTheDeviceAndTheStepAreTakenFromItsLines) {
  // The later "Шаг 2 из 3" line replaces step 1, and the device line yields type 0x2A and version
  // 0x0104 read as hexadecimal. Of the two prefixed lines, only the first is kept, with its prefix
  // stripped, and the help line changes nothing.
  const auto report =
      reportOf({"Порт: COM2 (/dev/ttyUSB1)", "Шаг 1 из 3: сохранение настроек", "МК: тип 0x2A, версия 0x0104",
                "Шаг 2 из 3: загрузка прошивки", "vortaboot-cli: Нельзя сохранить файл настроек в папку X: нет прав.",
                "vortaboot-cli: второе", "Подробнее: vortaboot-cli --help"},
               2);
  EXPECT_EQ(report.firstError, "Нельзя сохранить файл настроек в папку X: нет прав.");
  ASSERT_TRUE(report.device);
  EXPECT_EQ(report.device->type, 0x2A);
  EXPECT_EQ(report.device->version, 0x0104);
  EXPECT_EQ(report.step, 2);
}

TEST(WorkerReport, LinesThatOnlyLookAlikeTellNothing) {
  // Each line departs from a recognised form in one way: text after the device line, a step above
  // its total (4 of 3), a step with no title, or the prefix after leading spaces. None of them
  // sets the device, the step or firstError.
  const auto report = reportOf({"МК: тип 0x2A, версия 0x0104 и ещё", "Шаг 4 из 3: нет такого", "Шаг 2 из 3",
                                "  vortaboot-cli: не в начале строки"},
                               1);
  EXPECT_FALSE(report.device);
  EXPECT_EQ(report.step, 0);
  EXPECT_EQ(report.firstError, "");
}

// The worker's standard output is read as JSON. One job object gives one record carrying its
// progress fields, and an upgrade object gives one record per entry of its steps array, in order.
TEST(WorkerReport, ItsRecordOrItsUpgradesSteps) {
  WorkerReport job;
  job.output = R"({"job":"load-firmware","message":"m","progress":{"unit":"page","done":1,"total":8}})"
               "\n";
  ASSERT_TRUE(LeftRecord(job));
  ASSERT_EQ(RecordsOf(job).size(), 1u);
  EXPECT_EQ(RecordsOf(job)[0].done, 1);

  WorkerReport upgrade;
  upgrade.output = R"({"job":"upgrade","steps":[{"job":"read-settings"},{"job":"load-firmware"}]})";
  ASSERT_EQ(RecordsOf(upgrade).size(), 2u);
  EXPECT_EQ(RecordsOf(upgrade)[1].job, "load-firmware");

  // Empty output, a cut-off object, an empty array and a bare number each count as no record, and
  // RecordsOf then returns an empty list.
  for (const char* nothing : {"", "{\"job\":", "[]", "17"}) {
    WorkerReport lost;
    lost.output = nothing;
    EXPECT_FALSE(LeftRecord(lost)) << nothing;
    EXPECT_TRUE(RecordsOf(lost).empty()) << nothing;
  }
}

// A worker killed part of the way: the record says what may be left on the
// device and what to run again, for the job it was doing.
TEST(WorkerReport, TheRecordOfALostWorkerWarnsOfWhatItMayHaveLeft) {
  const JobInput input{"fw.rom", std::nullopt, std::nullopt};
  // Each case pairs the command given and the upgrade step last reported with the job the record
  // must name and a phrase its message must hold. For an upgrade, step 0 (none reported) falls to
  // load-firmware like step 2, while step 1 names read-settings and step 3 names write-settings.
  const struct {
    std::vector<std::string> given;
    int step;  // the upgrade step the worker told of
    const char* job;
    const char* warning;
  } cases[] = {
      {{"load-firmware", "fw.rom"}, 0, "load-firmware", "шаг 2 (загрузка прошивки) нужно выполнить заново на COM2"},
      {{"upgrade", "fw.rom"}, 2, "load-firmware", "шаг 2 (загрузка прошивки) нужно выполнить заново на COM2"},
      {{"upgrade", "fw.rom"}, 0, "load-firmware", "шаг 2 (загрузка прошивки) нужно выполнить заново на COM2"},
      {{"upgrade", "fw.rom"}, 1, "read-settings", "МК не изменён, файл настроек не сохранён."},
      {{"upgrade", "fw.rom"}, 3, "write-settings", "запишите их заново на COM2"},
      {{"write-settings", "a.pset"}, 0, "write-settings", "запишите их заново на COM2"},
      {{"read-settings"}, 0, "read-settings", "МК не изменён"},
  };
  for (const auto& test : cases) {
    // The status 128 + 9 is the 137 that the message quotes and that exitStatus carries unchanged.
    auto report = reportOf({"МК: тип 0x2A, версия 0x0104"}, 128 + 9);
    report.step = test.step;
    report.startTime = "2026-12-12T10:00:00+03:00";
    report.seconds = 1.5;
    auto given = test.given;
    // Two ports are given, and comNumber 2 matches the report's port, not the first port on the
    // command line.
    given.insert(given.end(), {"--port", "1,2"});
    const auto record = RecordOfLostWorker(report, ParseCommandLine(given), input);
    EXPECT_EQ(record.job, test.job) << test.given[0] << " step " << test.step;
    EXPECT_NE(record.message.find("Работа на COM2 оборвалась (код 137)"), std::string::npos) << record.message;
    EXPECT_NE(record.message.find(test.warning), std::string::npos) << record.message;
    EXPECT_EQ(record.outcome, operations::JobOutcome::Failed);
    EXPECT_EQ(record.exitStatus, 137);
    EXPECT_EQ(record.comNumber, 2);
    EXPECT_EQ(record.portDevice, "/dev/ttyUSB1");
    EXPECT_EQ(record.deviceType, 0x2A);
    EXPECT_EQ(record.deviceVersion, 0x0104);
    EXPECT_EQ(record.time, report.startTime);
    EXPECT_EQ(record.durationSeconds, 1.5);
  }
}

TEST(WorkerReport, AWorkerRefusedBeforeItsPortOpenedIsRecordedWithItsOwnWords) {
  // A worker that stopped with status 2 after a prefixed line is recorded as Refused, its message
  // being that line without the prefix.
  const auto refused =
      reportOf({"vortaboot-cli: COM2 недоступен; доступные порты: нет", "Подробнее: vortaboot-cli --help"}, 2);
  const auto record = RecordOfLostWorker(refused, ParseCommandLine({"read-settings", "--port", "1,2"}), {});
  EXPECT_EQ(record.message, "COM2 недоступен; доступные порты: нет");
  EXPECT_EQ(record.outcome, operations::JobOutcome::Refused);
  EXPECT_EQ(record.exitStatus, 2);

  // With no lines at all and a startProblem set, the message quotes the start problem and the
  // outcome is still Refused.
  WorkerReport unstarted = reportOf({}, 1);
  unstarted.startProblem = "No such file or directory";
  const auto never = RecordOfLostWorker(unstarted, ParseCommandLine({"read-settings", "--port", "1,2"}), {});
  EXPECT_NE(never.message.find("не удалось запустить её процесс: No such file or directory"), std::string::npos);
  EXPECT_EQ(never.outcome, operations::JobOutcome::Refused);
}

}  // namespace
}  // namespace vortaboot::cli
