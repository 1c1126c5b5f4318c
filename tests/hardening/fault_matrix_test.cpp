// Every fault the simulator can show, at the first, a middle and the last
// command of each job, through vortaboot-cli over a real pseudo-terminal:
// the message and exit status, a bounded run, a device that still answers,
// and what the device holds afterwards.

#include <gtest/gtest.h>
#include <signal.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <thread>

#include "platform/serial_port.h"
#include "operations/settings_file.h"
#include "sim/default_settings.h"
#include "sim_bench.h"

namespace vortaboot::testing {
namespace {

using namespace std::chrono_literals;

enum class Job { ReadSettings, LoadFirmware, WriteSettings };

constexpr int kImagePages = 2;
constexpr std::uint8_t kFileMark = 0xA5;  // the settings file's ranges differ from the device's by this
constexpr auto kLongestRun = 12s;

const char* const kNoConnection = "RS232. Нет связи. Проверьте правильность соединения PC и устройства.";
const char* const kByteDelay = "RS232. Ошибка задержки приема внутри блока.";
const char* const kBadChecksum = "RS232. Ошибка обмена.(0)";
const char* const kEmptyHeader = "RS232. Ошибка обмена.(4)";
const char* const kShortReply = "RS232. Ошибка обмена.(5)";
const char* const kBusy = "Устройство занято. Возможно, оно находится в режиме местного управления.";
const char* const kSettingsSaved = "Настройки сохранены в файл ";
const char* const kFirmwareLoaded =
    "Загрузка окончена. Производится сброс настроек. Через 10 секуд отключите МК от компьютера.";
const char* const kSettingsWritten = "Настройки записаны в МК";

// Command codes, as the simulator's fault selectors name them.
enum Code {
  Identify = 1,
  WriteBuffer = 4,
  ReadBlock = 5,
  Finish = 6,
  StoreBuffer = 7,
  PageData = 10,
  OpenRange = 12,
  ProgramPage = 20
};

using Options = std::vector<std::string>;

// The fault on the n-th command with `code`; the link's retries are later
// commands of that code, so `attempts` consecutive ones fail.
Options Fault(const std::string& kind, int code, int n, int attempts = 3) {
  Options options;
  for (int i = 0; i < attempts; ++i) {
    options.insert(options.end(), {"--fault", kind + "@code=" + std::to_string(code) + ":" + std::to_string(n + i)});
  }
  return options;
}

// ProgramPage answers `flags`,`result` to its n-th to (n + count - 1)-th request.
Options ProgramStatus(int flags, int result, int n, int count = 3) {
  const std::string status = std::to_string(flags) + "," + std::to_string(result);
  Options options;
  for (int i = 0; i < count; ++i) {
    const std::string which = std::to_string(ProgramPage) + ":" + std::to_string(n + i);
    options.insert(options.end(), {"--program-status", status + "@code=" + which});
  }
  return options;
}

Options operator+(Options a, const Options& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct FaultCase {
  const char* name;
  Job job;
  Options simOptions;
  int exitStatus;
  std::string message;  // a line of standard error, or the start of standard output on success
  int pagesProgrammed = 0;
  bool blockZeroMarked = false;
  int rangesStored = 0;
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

// The default device has 6 ranges; the settings file holds 2, 0, 2, 8, 3
// and 32 WriteBuffer pieces for them.
std::vector<FaultCase> Cases() {
  const Job R = Job::ReadSettings, F = Job::LoadFirmware, W = Job::WriteSettings;
  return {
      {"IdentifyFaultsAreWaitedOut", R, Fault("silent", Identify, 1) + Fault("busy", Identify, 4, 1), 0,
       kSettingsSaved},
      {"FirstBlockSilent", R, Fault("silent", ReadBlock, 1), 1, kNoConnection},
      {"FirstBlockShortLength", R, Fault("length", ReadBlock, 1), 1, kNoConnection},
      {"MiddleBlockChecksum", R, Fault("checksum", ReadBlock, 64), 1, kBadChecksum},
      {"MiddleBlockBusy", R, Fault("busy", ReadBlock, 64), 1, kBusy},
      {"MiddleBlockShortPayload", R, Fault("short", ReadBlock, 64, 1), 1, kShortReply},
      {"MiddleBlockOneBadAttempt", R, Fault("checksum", ReadBlock, 64, 1), 0, kSettingsSaved},
      {"LastBlockHeader", R, Fault("header", ReadBlock, 127), 1, kEmptyHeader},
      {"LastBlockTruncated", R, Fault("truncated", ReadBlock, 127), 1, kByteDelay},

      {"IdentifyChecksumWaitedOut", F, Fault("checksum", Identify, 1), 0, kFirmwareLoaded, 2, true},
      {"IdentifyShortPayload", F, Fault("short", Identify, 1, 1), 1, kShortReply},
      {"FirstPieceSilent", F, Fault("silent", PageData, 1), 1, kNoConnection},
      {"SecondPageFirstPieceChecksum", F, Fault("checksum", PageData, 65), 1, kBadChecksum, 1},
      {"SecondPageLastPieceTruncated", F, Fault("truncated", PageData, 128), 1, kByteDelay, 1},
      {"ProgramPageAlwaysBusy", F, {"--fault", "busy@code=" + std::to_string(ProgramPage)}, 1, kBusy},
      {"FirstPageLowPower", F, ProgramStatus(1, 0, 1), 1, "Низкое питание устройства(1)."},
      {"LastPageEraseFailed", F, ProgramStatus(2, 0, 2), 1, "Ошибка стирания памяти программ.", 1},
      {"LastPageFlagsBeforeCode", F, ProgramStatus(3, 3, 2), 1, "Низкое питание устройства(1).", 1},
      {"LastPageAddressError1", F, ProgramStatus(0, 1, 2), 1, "Ошибка адресации (1).", 1},
      {"LastPageAddressError2", F, ProgramStatus(0, 2, 2), 1, "Ошибка адресации (2).", 1},
      {"LastPageWriteFailed", F, ProgramStatus(0, 3, 2), 1, "Сбой при записи.", 1},
      {"LastPageWriteFailed2", F, ProgramStatus(0, 4, 2), 1, "Сбой при записи(2).", 1},
      {"ProgramPageSucceedsAtThirdAttempt", F, ProgramStatus(0, 3, 1, 2), 0, kFirmwareLoaded, 2, true},
      {"OtherFlagsAndCodesAreSuccess", F, ProgramStatus(0xFC, 5, 1, 2), 0, kFirmwareLoaded, 2, true},
      {"BlockZeroShortPayload", F, Fault("short", ReadBlock, 1, 1), 1, kShortReply, 2},
      {"MarkerWriteHeader", F, Fault("header", WriteBuffer, 1), 1, kEmptyHeader, 2},
      {"MarkerStoreReplyLost", F, Fault("truncated", StoreBuffer, 1), 1, kByteDelay, 2, true},
      {"FinishSilentIsNoFailure", F, Fault("silent", Finish, 1), 0, kFirmwareLoaded, 2, true},
      {"FinishBusyIsNoFailure", F, Fault("busy", Finish, 1), 0, kFirmwareLoaded, 2, true},

      {"FirstTableBlockSilent", W, Fault("silent", ReadBlock, 1), 1, kNoConnection},
      {"LastTableBlockShortPayload", W, Fault("short", ReadBlock, 3, 1), 1, kShortReply},
      {"MiddleOpenRangeBusy", W, Fault("busy", OpenRange, 4), 1, kBusy, 0, false, 3},
      {"MiddlePieceChecksum", W, Fault("checksum", WriteBuffer, 10), 1, kBadChecksum, 0, false, 3},
      {"MiddleStoreReplyShortLength", W, Fault("length", StoreBuffer, 3), 1, kNoConnection, 0, false, 3},
      {"LastPieceTruncated", W, Fault("truncated", WriteBuffer, 47), 1, kByteDelay, 0, false, 5},
      {"LastStoreBusy", W, Fault("busy", StoreBuffer, 6), 1, kBusy, 0, false, 5},
      {"LastStoreReplyHeader", W, Fault("header", StoreBuffer, 6), 1, kEmptyHeader, 0, false, 6},
      {"OneSilentOpenRangeIsRetried", W, Fault("silent", OpenRange, 1, 1), 0, kSettingsWritten, 0, false, 6},
  };
}

// The device's settings with every range's carried bytes changed, as a file.
Bytes SettingsFileForDevice() {
  const auto device = sim::defaultSettings().bytes;
  Bytes data(device.begin() + 32, device.end());
  for (const auto& range : sim::defaultRanges()) {
    for (std::size_t p = 0; p + 4 < range.length; ++p) data[range.offset - 32 + p] ^= kFileMark;
  }
  return operations::ComposeSettingsFile(0x0104, data);
}

// A simulator and the files the jobs take.
class JobBench : public ::testing::Test {
 protected:
  Options jobArguments(Job job) {
    switch (job) {
      case Job::ReadSettings:
        return {"read-settings", "--dir", bench.outFolder().string()};
      case Job::LoadFirmware:
        return {"load-firmware", rom.string()};
      case Job::WriteSettings:
        return {"write-settings", bench.writeFile("saved.pset", SettingsFileForDevice()).string()};
    }
    return {};
  }

  SimBench bench;
  std::filesystem::path rom = bench.makeRom(kImagePages);
};

class FaultMatrix : public JobBench, public ::testing::WithParamInterface<FaultCase> {
 protected:
  void checkReadSettings(const FaultCase& c, const Bytes& settings) {
    EXPECT_EQ(bench.outputFiles().size(), c.exitStatus == 0 ? 1u : 0u) << "a settings file only on success";
    EXPECT_TRUE(std::equal(settings.begin(), settings.end(), sim::defaultSettings().bytes.begin()))
        << "reading changed the device";
  }

  void checkFirmware(const FaultCase& c, const Bytes& settings) {
    const auto pages = bench.devicePages();
    ASSERT_EQ(pages.size(), static_cast<std::size_t>(c.pagesProgrammed));
    const Bytes image = testing::ReadFileBytes(rom).value();
    for (std::size_t k = 0; k < pages.size(); ++k) {
      EXPECT_EQ(pages[k].address, 0x08004000u + 2048 * k);
      EXPECT_TRUE(std::equal(pages[k].bytes.begin(), pages[k].bytes.end(), image.begin() + 2048 * k)) << k;
    }
    const Bytes marker{0x00, 0x55, 0xFF, 0xAA};
    EXPECT_EQ(Bytes(settings.begin() + 16, settings.begin() + 20) == marker, c.blockZeroMarked);
    EXPECT_TRUE(std::equal(settings.begin() + 32, settings.end(), sim::defaultSettings().bytes.begin() + 32));
  }

  void checkRanges(const FaultCase& c, const Bytes& settings) {
    const auto original = sim::defaultSettings().bytes;
    Bytes expected(original.begin(), original.end());
    for (int i = 0; i < c.rangesStored; ++i) {
      const auto& range = sim::defaultRanges()[i];
      for (std::size_t p = 0; p + 4 < range.length; ++p) expected[range.offset + p] ^= kFileMark;
    }
    EXPECT_TRUE(settings == expected) << "the device should hold exactly the first " << c.rangesStored << " ranges";
  }
};

TEST_P(FaultMatrix, JobEndsAsTheFaultDemandsAndTheDeviceHoldsOnlyWhatWasFinished) {
  const FaultCase& c = GetParam();
  bench.startSim(c.simOptions);
  const CliRun run = bench.cli(jobArguments(c.job) + Options{"--wait", "10"});

  ASSERT_TRUE(run.status) << "no end within a minute\n" << run.errors;
  EXPECT_EQ(*run.status, c.exitStatus) << run.errors;
  if (c.exitStatus == 0) {
    EXPECT_EQ(run.output.rfind(c.message, 0), 0u) << run.output;
  } else {
    EXPECT_TRUE(run.saysOnErrors(c.message)) << run.errors;
    EXPECT_EQ(run.output, "");
  }
  EXPECT_LT(run.took, kLongestRun);
  EXPECT_TRUE(bench.deviceAnswers()) << "the port was left unusable";
  bench.stopSim();

  const Bytes settings = bench.deviceSettings();
  ASSERT_EQ(settings.size(), 4096u);
  switch (c.job) {
    case Job::ReadSettings:
      return checkReadSettings(c, settings);
    case Job::LoadFirmware:
      return checkFirmware(c, settings);
    case Job::WriteSettings:
      return checkRanges(c, settings);
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultMatrix, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The device disappears in the middle of a job: stopped (it saves its
// memories first) or killed outright, its terminal gone either way, as a
// pulled cable leaves it.
struct VanishCase {
  const char* name;
  Job job;
  Options simOptions;        // a pause that keeps the job from ending first
  const char* progressSeen;  // the job is past this line when the device goes
  int signal;
};

void PrintTo(const VanishCase& c, std::ostream* out) { *out << c.name; }

class DeviceVanishes : public JobBench, public ::testing::WithParamInterface<VanishCase> {};

TEST_P(DeviceVanishes, JobFailsInBoundedTimeAndANewDeviceAnswersAtOnce) {
  const VanishCase& c = GetParam();
  rom = bench.makeRom(8);
  bench.startSim(c.simOptions);
  const auto job = bench.startCli(jobArguments(c.job) + Options{"--wait", "10"});
  ASSERT_TRUE(job->waitForError(c.progressSeen, 10s)) << job->errors();
  const auto vanished = std::chrono::steady_clock::now();
  if (c.signal == SIGKILL) {
    bench.killSim();
  } else {
    bench.stopSim();
  }
  const auto status = job->wait(kLongestRun);
  ASSERT_TRUE(status) << "still running " << kLongestRun.count() << " s after the device went\n" << job->errors();
  EXPECT_LT(std::chrono::steady_clock::now() - vanished, kLongestRun);
  EXPECT_EQ(*status, 1) << job->errors();
  // Its terminal hung up, as an unplugged adapter's does: said as such.
  EXPECT_NE(job->errors().find("Адаптер COM1 отключён"), std::string::npos) << job->errors();
  EXPECT_EQ(job->errors().find(kNoConnection), std::string::npos) << job->errors();
  EXPECT_EQ(job->output(), "");
  EXPECT_TRUE(bench.outputFiles().empty()) << "no settings file, not even a partial one";

  if (c.signal == SIGTERM && c.job == Job::LoadFirmware) {
    const auto pages = bench.devicePages();
    EXPECT_GE(pages.size(), 2u);
    EXPECT_LT(pages.size(), 8u);
    const Bytes settings = bench.deviceSettings();
    ASSERT_EQ(settings.size(), 4096u);
    EXPECT_NE(Bytes(settings.begin() + 16, settings.begin() + 20), (Bytes{0x00, 0x55, 0xFF, 0xAA}));
  }
  bench.startSim();
  EXPECT_TRUE(bench.deviceAnswers());
}

INSTANTIATE_TEST_SUITE_P(
    Vanish, DeviceVanishes,
    ::testing::Values(VanishCase{"FirmwareDeviceKilled", Job::LoadFirmware, Fault("silent", PageData, 300, 1),
                                 "Загрузка прошивки... 25%", SIGKILL},
                      VanishCase{"FirmwareDeviceStopped", Job::LoadFirmware, Fault("silent", PageData, 300, 1),
                                 "Загрузка прошивки... 25%", SIGTERM},
                      VanishCase{"ReadSettingsDeviceKilled", Job::ReadSettings, Fault("silent", ReadBlock, 60, 1),
                                 "Чтение настроек... 40%", SIGKILL}),
    [](const auto& info) { return std::string(info.param.name); });

// A stop signal during a firmware load: the first stops it between pages,
// with the pages programmed named and step 2 asked for again; the status is
// 128 + the signal, as a shell reports it.
struct StopCase {
  const char* name;
  int signal;
  int status;
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

class StopSignal : public JobBench, public ::testing::WithParamInterface<StopCase> {};

constexpr int kStopImagePages = 8;

std::string UnfinishedLine(int programmed) {
  return "Прошивка загружена не полностью: запрограммировано страниц " + std::to_string(programmed) + " из " +
         std::to_string(kStopImagePages) +
         ". Пока шаг 2 (загрузка прошивки) не выполнен заново до конца, "
         "МК использовать нельзя.";
}

TEST_P(StopSignal, FirstStopsBetweenPagesAndSaysHowFarItGot) {
  const StopCase& c = GetParam();
  rom = bench.makeRom(kStopImagePages);
  bench.startSim({"--pace", "57600"});
  const auto job = bench.startCli({"load-firmware", rom.string(), "--wait", "10"});
  ASSERT_TRUE(job->waitForError("Загрузка прошивки... 12%", 20s)) << job->errors();  // page 1 of 8 done
  job->signal(c.signal);
  const auto status = job->wait(10s);
  ASSERT_TRUE(status) << "still loading after the signal\n" << job->errors();
  EXPECT_EQ(*status, c.status) << job->errors();
  EXPECT_EQ(job->output(), "");
  bench.stopSim();

  const auto pages = bench.devicePages();
  EXPECT_GE(pages.size(), 1u);
  EXPECT_LE(pages.size(), 2u) << "the page under way is finished, no further one begun";
  EXPECT_NE(job->errors().find(UnfinishedLine(static_cast<int>(pages.size()))), std::string::npos) << job->errors();
  const Bytes settings = bench.deviceSettings();
  ASSERT_EQ(settings.size(), 4096u);
  EXPECT_NE(Bytes(settings.begin() + 16, settings.begin() + 20), (Bytes{0x00, 0x55, 0xFF, 0xAA}))
      << "a half-loaded device must not be told to reset its settings";
}

INSTANTIATE_TEST_SUITE_P(Stops, StopSignal,
                         ::testing::Values(StopCase{"Interrupt", SIGINT, 130}, StopCase{"HangUp", SIGHUP, 129},
                                           StopCase{"Terminate", SIGTERM, 143}),
                         [](const auto& info) { return std::string(info.param.name); });

// The second signal stops at once, in the middle of a page; the device is
// half-programmed all the same, and the user is told so.
TEST_F(JobBench, SecondStopSignalStopsAtOnceAndStillSaysHowFarItGot) {
  rom = bench.makeRom(kStopImagePages);
  bench.startSim({"--pace", "19200"});
  const auto job = bench.startCli({"load-firmware", rom.string(), "--wait", "10"});
  ASSERT_TRUE(job->waitForError("Загрузка прошивки... 12%", 30s)) << job->errors();
  // Well inside the second page (about 1.2 s on the paced line): a first
  // stop that came before it began would end the load at the boundary.
  std::this_thread::sleep_for(300ms);
  job->signal(SIGTERM);
  ASSERT_TRUE(job->waitForError("повторное прерывание", 2s)) << job->errors();
  job->signal(SIGHUP);
  const auto status = job->wait(2s);
  ASSERT_TRUE(status) << job->errors();
  EXPECT_EQ(*status, 143) << "the first signal names the stop";
  EXPECT_NE(job->errors().find("Прошивка загружена не полностью: запрограммировано страниц 1 из 8."), std::string::npos)
      << job->errors();
}

// Standard output that nobody reads: progress that cannot be written is no
// reason to stop, a closing message that cannot be written is no success.
TEST_F(JobBench, UnwritableOutputNeitherKillsTheJobNorPassesForSuccess) {
  struct Case {
    const char* name;
    std::string script;
    const char* says;
  };
  const std::string load = "\"$CLI\" load-firmware " + rom.string() + " --wait 10";
  std::vector<Case> cases = {
      {"pipe closed by its reader", load + " 2>&1 | head -c 10 >/dev/null; exit ${PIPESTATUS[0]}", nullptr},
      {"closed", load + " >&-", "vortaboot-cli: не удалось записать в стандартный вывод"},
  };
  // A device that is always full, of the test's own, where one can be made.
  const std::filesystem::path full = bench.path("full");
  if (::mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0) {
    cases.push_back(
        {"full device", load + " >" + full.string(), "vortaboot-cli: не удалось записать в стандартный вывод"});
  }
  for (const auto& c : cases) {
    std::filesystem::remove(bench.path("settings.bin"));
    std::filesystem::remove(bench.path("program.bin"));
    bench.startSim();
    const CliRun run = bench.shell(c.script);
    bench.stopSim();
    ASSERT_TRUE(run.status) << c.name;
    EXPECT_EQ(*run.status, 1) << c.name << "\n" << run.errors;
    if (c.says) {
      EXPECT_TRUE(run.saysOnErrors(c.says)) << c.name << "\n" << run.errors;
    }
    EXPECT_EQ(bench.devicePages().size(), static_cast<std::size_t>(kImagePages)) << c.name;
    const Bytes settings = bench.deviceSettings();
    ASSERT_EQ(settings.size(), 4096u);
    EXPECT_EQ(Bytes(settings.begin() + 16, settings.begin() + 20), (Bytes{0x00, 0x55, 0xFF, 0xAA}))
        << c.name << ": the load went to its end";
  }
}

// A port that cannot be used is said once, with the reason, and never polled.
TEST_F(JobBench, PortHeldByAnotherProgramIsReportedOnceAndNeverPolled) {
  bench.startSim();
  ::setenv("VORTABOOT_PORTS", bench.portsFolder().c_str(), 1);
  const auto held = platform::makeSystemPortProvider()->open(1);
  ASSERT_TRUE(held.port);
  const CliRun run = bench.cli({"read-settings", "--dir", bench.outFolder().string(), "--wait", "10"}, 20s);
  ASSERT_TRUE(run.status);
  EXPECT_EQ(*run.status, 1) << run.errors;
  EXPECT_LT(run.took, 3s);
  const std::string reason = "занят другой программой. Закройте её и повторите.";
  const auto said = run.errors.find(reason);
  ASSERT_NE(said, std::string::npos) << run.errors;
  EXPECT_EQ(run.errors.find(reason, said + 1), std::string::npos) << "once";
  EXPECT_EQ(run.errors.find("Переподключите питание МК"), std::string::npos) << "no power cycle asked for";
  EXPECT_TRUE(bench.simLog().empty()) << "the device heard nothing";
}

// Only terminals are ports: a comN that names a regular file is neither
// offered nor written to.
TEST_F(JobBench, ComNLinkedToARegularFileIsNoPort) {
  bench.startSim();
  const auto precious = bench.writeFile("precious.txt", {'k', 'e', 'e', 'p'});
  std::filesystem::create_symlink(precious, bench.portsFolder() / "com2");
  const CliRun listed = bench.cli({"ports"});
  EXPECT_TRUE(listed.saysOnOutput("COM2\t" + precious.string() + "\t(не найден или не последовательный порт)"))
      << listed.output;
  const CliRun run = bench.cli({"read-settings", "--port", "2", "--dir", bench.outFolder().string(), "--wait", "2"});
  EXPECT_EQ(run.status, 2) << run.errors;
  EXPECT_NE(run.errors.find("COM2 недоступен"), std::string::npos) << run.errors;
  EXPECT_EQ(testing::ReadFileBytes(precious), (Bytes{'k', 'e', 'e', 'p'}));
}

// A line without echo: the reply taken for the echo is noticed and named
// once, in the wait text and the trace; the right --line then works.
TEST_F(JobBench, LineWithoutEchoIsNamedAndWorksWithItsOwnLineKind) {
  bench.startSim({"--no-echo"});
  const std::string hint = "ответ пришёл вместо эха: линия без эха? --line rs485-no-echo";
  const CliRun stuck = bench.cli({"read-settings", "--dir", bench.outFolder().string(), "--wait", "2", "--trace"});
  EXPECT_EQ(stuck.status, 3) << stuck.errors;
  EXPECT_TRUE(stuck.saysOnErrors(hint)) << stuck.errors;
  EXPECT_TRUE(stuck.saysOnErrors("!! " + hint)) << stuck.errors;
  const auto first = stuck.errors.find("!! " + hint);
  EXPECT_EQ(stuck.errors.find("!! " + hint, first + 1), std::string::npos) << "once in the trace";

  const CliRun read =
      bench.cli({"read-settings", "--dir", bench.outFolder().string(), "--wait", "10", "--line", "rs485-no-echo"});
  EXPECT_EQ(read.status, 0) << read.errors;
  EXPECT_EQ(read.errors.find(hint), std::string::npos) << read.errors;
}

}  // namespace
}  // namespace vortaboot::testing
