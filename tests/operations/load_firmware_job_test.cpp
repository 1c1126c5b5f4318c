/*
 * Runs RunLoadFirmwareJob end to end through JobRig, which plays the host's dialog, progress
 * window and message boxes, the port and a simulated device, and records every request. The tests
 * show the job reading and checking the image before the port opens, identifying the device,
 * comparing type and version, then sending each page as 64 PageData pieces and a ProgramPage.
 * ReadBlock, WriteBuffer, StoreBuffer and Finish then mark block 0. Cases pin the message and
 * outcome for bad files, a mismatched device, ProgramPage statuses and retries, link faults,
 * cancel clicks, a changing file and an unplugged adapter.
 */
#include "operations/load_firmware_job.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "job_rig.h"
#include "link/boot_commands.h"
#include "operations/firmware_image.h"
#include "temp_folder.h"

namespace vortaboot::operations {
namespace {

using testing::JobRig;
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// These match the simulated device's default identity, since a plain makeImage loads to
// completion.
constexpr std::uint8_t kType = 0x2A;
constexpr std::uint16_t kVersion = 0x0104;

// `pages` pages whose bytes tell page and offset apart, then `tail` bytes
// ending in the trailer.
Bytes makeImage(std::size_t pages, std::uint32_t base = 0x2000, std::size_t tail = 7, std::uint8_t type = kType,
                std::uint16_t version = kVersion) {
  Bytes image(pages * 2048 + tail);
  // The offset term i * 7 varies within a page and the page term adds 31 per page: byte 0 is 0 and
  // byte 2048 is (31 + 14336) mod 256 = 31, so pages differ at the same offset.
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i / 2048 * 31 + i * 7);
  // The trailer takes the last 7 bytes, right after the whole pages when tail is 7.
  const std::size_t t = image.size() - 7;
  image[t] = type;
  image[t + 1] = version & 0xFF;
  image[t + 2] = version >> 8;
  for (int b = 0; b < 4; ++b) image[t + 3 + b] = static_cast<std::uint8_t>(base >> (8 * b));
  return image;
}

// One firmware job's run with the image given, and what it sent.
struct FirmwareRun {
  explicit FirmwareRun(sim::DeviceSetup setup = {}) : rig(std::move(setup)) {}

  // A fresh file each run, with the host's dialog answering with its path.
  JobOutcome run(const Bytes& image) {
    const auto file = folder / "image.rom";
    testing::WriteFileBytes(file, image);
    rig.host.firmwareFile = file;
    return RunLoadFirmwareJob(rig.environment());
  }
  // The number of requests sent with the given command code.
  long count(std::uint8_t code) const {
    const auto codes = rig.codes();
    return std::count(codes.begin(), codes.end(), code);
  }

  testing::TempFolder folder;
  JobRig rig;
};

struct FirmwareJob : ::testing::Test, FirmwareRun {};

TEST_F(FirmwareJob, ProgramsEveryPageThenMarksBlockZero) {
  const Bytes image = makeImage(8);
  // The completion box must come while the window and the port are still open.
  rig.host.onMessageBox = [&] {
    EXPECT_TRUE(rig.host.windowAlive) << "the box stands over the progress window";
    EXPECT_TRUE(rig.portOpen());
  };
  EXPECT_EQ(run(image), JobOutcome::Completed);

  EXPECT_EQ(rig.host.informations,
            std::vector<std::string>{
                "Загрузка окончена. Производится сброс настроек. Через 10 секуд отключите МК от компьютера."});
  EXPECT_TRUE(rig.host.errors.empty());
  // One step per page: 100 * k / 8 rounded to the nearest integer with halves to even, so 12.5
  // gives 12 and 37.5 gives 38.
  EXPECT_EQ(rig.host.gauges(), (std::vector<int>{0, 12, 25, 38, 50, 62, 75, 88, 100}));
  EXPECT_EQ(rig.host.labels(), (std::vector<std::string>{"Переподключите питание МК", "", "Определение версии МК...",
                                                         "Загрузка прошивки..."}));
  for (std::size_t page = 0; page < 8; ++page) {
    // The simulated device keys programmed pages by their address.
    const auto& programmed = rig.boot().program.at(0x2000 + 2048 * static_cast<std::uint32_t>(page));
    EXPECT_TRUE(std::equal(programmed.begin(), programmed.end(), image.begin() + 2048 * page)) << page;
  }
  const auto& settings = rig.boot().settings.bytes;
  // The first 16 bytes of block 0 keep what the device held.
  EXPECT_EQ(std::string(settings.begin(), settings.begin() + 16), "SIMULATED DEVICE");
  // Bytes 16 to 19 carry the marker the closing commands write; a failed close leaves them 0xFF.
  EXPECT_EQ(Bytes(settings.begin() + 16, settings.begin() + 20), (Bytes{0x00, 0x55, 0xFF, 0xAA}));

  const auto codes = rig.codes();
  const std::vector<std::uint8_t> closing(codes.end() - 4, codes.end());
  EXPECT_EQ(closing, (std::vector<std::uint8_t>{link::ReadBlock, link::WriteBuffer, link::StoreBuffer, link::Finish}));
  // 64 pieces of 32 bytes make one 2048-byte page.
  EXPECT_EQ(count(link::PageData), 8 * 64);
  EXPECT_EQ(count(link::ProgramPage), 8);
  EXPECT_FALSE(rig.portOpen());
  EXPECT_FALSE(rig.host.windowAlive);
}

TEST_F(FirmwareJob, CommandsCarryTheirArgumentsAndTimeouts) {
  // A 100-byte tail still gives three pages.
  const Bytes image = makeImage(3, 0x2000, 100);
  EXPECT_EQ(run(image), JobOutcome::Completed);
  const auto requests = rig.requests();
  std::vector<std::uint32_t> addresses;
  for (const auto& request : requests) {
    if (request.code == link::ProgramPage) addresses.push_back(sim::longAt(request.payload, 0));
  }
  EXPECT_EQ(addresses, (std::vector<std::uint32_t>{0x2000, 0x2800, 0x3000}));
  const auto firstPiece =
      std::find_if(requests.begin(), requests.end(), [](const auto& r) { return r.code == link::PageData; });
  ASSERT_NE(firstPiece, requests.end());
  // One index byte, here 0 for the first piece, then 32 data bytes.
  EXPECT_EQ(firstPiece->payload.size(), 33u);
  EXPECT_EQ(firstPiece->payload[0], 0);
  EXPECT_TRUE(std::equal(image.begin(), image.begin() + 32, firstPiece->payload.begin() + 1));
  // The closing order puts WriteBuffer third from the end, before StoreBuffer and Finish.
  const auto& write = requests[requests.size() - 3];
  EXPECT_EQ(sim::wordAt(write.payload, 0), 0);
  EXPECT_EQ(sim::wordAt(write.payload, 2), 20);
  // StoreBuffer carries the same two words, 0 and 20, as little-endian bytes.
  EXPECT_EQ(requests[requests.size() - 2].payload, (Bytes{0, 0, 20, 0}));
  EXPECT_EQ(rig.rs->ReplyTimeout, 500) << "the closing commands wait 500 ms";
}

TEST_F(FirmwareJob, DialogClosedOpensNothing) {
  // No file is set, so the dialog returns nothing and the job ends before any port is opened.
  EXPECT_EQ(RunLoadFirmwareJob(rig.environment()), JobOutcome::NoFile);
  EXPECT_TRUE(rig.link.ports.opens.empty());
  EXPECT_EQ(rig.host.events, std::vector<std::string>{"dialog-firmware"});
}

// Loading no page would still mark block 0 and reset the device's settings.
TEST_F(FirmwareJob, ImageWithoutAWholePageIsRefusedBeforeThePortOpens) {
  // 6, 7 and 2047 bytes, none holding a whole page.
  for (const Bytes& image : {Bytes{1, 2, 3, 4, 5, 6}, makeImage(0), makeImage(0, 0x2000, 2047)}) {
    FirmwareRun job;
    EXPECT_EQ(job.run(image), JobOutcome::Failed) << image.size();
    ASSERT_EQ(job.rig.host.errors.size(), 1u);
    EXPECT_NE(job.rig.host.errors[0].find("Файл прошивки слишком короткий: длина " + std::to_string(image.size())),
              std::string::npos)
        << job.rig.host.errors[0];
    EXPECT_TRUE(job.rig.link.ports.opens.empty());
    EXPECT_TRUE(job.rig.link.line.writes.empty());
    EXPECT_FALSE(job.rig.host.windowAlive);
  }
}

TEST_F(FirmwareJob, ImageForAnotherDeviceIsRefusedBeforeAnyPage) {
  struct Case {
    std::uint8_t type;
    std::uint16_t imageVersion;
    std::uint16_t deviceVersion;
    const char* message;
  };
  // A wrong type or version gives one message; the last three rows agree with the device yet are
  // refused with another.
  const Case cases[] = {
      {kType + 1, kVersion, kVersion, "Тип МК не совпадает с версией ПО."},
      {kType, kVersion + 1, kVersion, "Тип МК не совпадает с версией ПО."},
      {kType, 0x4000, 0x4000, "Программа не предназначена для данного устойства."},
      {kType, 0x4100, 0x4100, "Программа не предназначена для данного устойства."},
      {kType, 0x5000, 0x5000, "Программа не предназначена для данного устойства."},
  };
  for (const auto& c : cases) {
    sim::DeviceSetup setup;
    setup.identity.deviceVersion = c.deviceVersion;
    JobRig fresh(setup);
    testing::TempFolder here;
    const Bytes image = makeImage(2, 0x2000, 7, c.type, c.imageVersion);
    testing::WriteFileBytes(here / "x.rom", image);
    fresh.host.firmwareFile = here / "x.rom";
    EXPECT_EQ(RunLoadFirmwareJob(fresh.environment()), JobOutcome::Failed);
    EXPECT_EQ(fresh.host.errors, std::vector<std::string>{c.message});
    // Only Identify is sent before the refusal.
    EXPECT_EQ(fresh.codes(), std::vector<std::uint8_t>{link::Identify});
    EXPECT_FALSE(fresh.portOpen());
  }
}

// What the user is told when a load stops before its end.
std::string Unfinished(int programmed, int pages) {
  return "Прошивка загружена не полностью: запрограммировано страниц " + std::to_string(programmed) + " из " +
         std::to_string(pages) +
         ". Пока шаг 2 (загрузка прошивки) не выполнен заново до конца, "
         "МК использовать нельзя.";
}

struct StatusCase {
  const char* name;
  std::uint8_t flags;
  std::uint8_t code;
  const char* message;  // nullptr: the page counts as programmed
};

// Names each parameter after its case in test output.
void PrintTo(const StatusCase& c, std::ostream* out) { *out << c.name; }

class ProgramPageStatus : public ::testing::TestWithParam<StatusCase> {};

// The first status byte is read before the code: flags 0x03 with code 3 give the low-power
// message, not the write failure code 3 gives with no flags; flags 0xFC with code 5 count as
// success.
TEST_P(ProgramPageStatus, FlagsCountBeforeTheResultCode) {
  const auto& c = GetParam();
  sim::DeviceSetup setup;
  // Every ProgramPage gets this status, so all three attempts fail alike.
  setup.programStatus.push_back({{c.flags, c.code}, sim::CommandSelector::everyWithCode(link::ProgramPage)});
  FirmwareRun job(setup);
  const auto outcome = job.run(makeImage(2));
  if (c.message) {
    EXPECT_EQ(outcome, JobOutcome::Failed);
    EXPECT_EQ(job.rig.host.errors, std::vector<std::string>{std::string(c.message) + "\n" + Unfinished(0, 2)});
    // Only ProgramPage is retried: the page's 64 pieces are sent once.
    EXPECT_EQ(job.count(link::ProgramPage), 3) << "three attempts, then the last one's message";
    EXPECT_EQ(job.count(link::PageData), 64) << "the page's data is not sent again";
    EXPECT_EQ(job.count(link::ReadBlock), 0) << "no closing sequence";
  } else {
    EXPECT_EQ(outcome, JobOutcome::Completed);
    EXPECT_TRUE(job.rig.host.errors.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Replies, ProgramPageStatus,
                         ::testing::Values(StatusCase{"LowPowerWinsOverEverything", 0x03, 3,
                                                      "Низкое питание устройства(1)."},
                                           StatusCase{"EraseFailure", 0x02, 1, "Ошибка стирания памяти программ."},
                                           StatusCase{"Address1", 0x00, 1, "Ошибка адресации (1)."},
                                           StatusCase{"Address2", 0x00, 2, "Ошибка адресации (2)."},
                                           StatusCase{"Write1", 0x00, 3, "Сбой при записи."},
                                           StatusCase{"Write2", 0xF0, 4, "Сбой при записи(2)."},
                                           StatusCase{"OtherFlagsAndCodesSucceed", 0xFC, 5, nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FirmwareJobRetry, TwoFailedProgramAttemptsThenSuccess) {
  sim::DeviceSetup setup;
  for (std::uint32_t n : {1u, 2u}) {
    // Only the first and second ProgramPage requests fail, so the third succeeds.
    setup.programStatus.push_back({{0, 3}, sim::CommandSelector::nthWithCode(link::ProgramPage, n)});
  }
  FirmwareRun job(setup);
  EXPECT_EQ(job.run(makeImage(1)), JobOutcome::Completed);
  EXPECT_TRUE(job.rig.host.errors.empty());
  EXPECT_EQ(job.count(link::ProgramPage), 3);
  EXPECT_EQ(job.count(link::PageData), 64);
  const auto& sleeps = job.rig.link.clock.sleeps;
  // One 50 ms pause before each of the two retries.
  EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), 50u), 2);
  EXPECT_EQ(job.rig.boot().program.count(0x2000), 1u);
}

TEST_F(FirmwareJob, LinkErrorOnAPieceEndsTheJobInTheErrorBox) {
  sim::DeviceSetup setup;
  setup.faults.push_back({sim::ReplyFault::NoReply, sim::CommandSelector::everyWithCode(link::PageData)});
  FirmwareRun job(setup);
  EXPECT_EQ(job.run(makeImage(2)), JobOutcome::Failed);
  EXPECT_EQ(job.rig.host.errors,
            std::vector<std::string>{"RS232. Нет связи. Проверьте правильность соединения PC и устройства.\n" +
                                     Unfinished(0, 2)});
  // Three attempts at the first piece, then the job stops.
  EXPECT_EQ(job.count(link::PageData), 3);
  EXPECT_FALSE(job.rig.portOpen());
}

// Every page is in, so the pages are not what failed: the message names the
// closing commands, and the device keeps what they got to do.
TEST(FirmwareJobClosing, AFailedClosingCommandIsNamedAsSuch) {
  const std::string notClosed =
      "Все страницы прошивки запрограммированы (3 из 3), но завершающие команды загрузки не выполнены: сброс "
      "настроек мог не отметиться. Пока шаг 2 (загрузка прошивки) не выполнен заново до конца, МК использовать нельзя.";
  const std::string silent = "RS232. Нет связи. Проверьте правильность соединения PC и устройства.";
  const struct {
    const char* name;
    sim::ReplyFault fault;
    std::uint8_t code;
    std::string linkError;
  } cases[] = {
      {"silent after the last page", sim::ReplyFault::NoReply, link::ReadBlock, silent},
      {"short block 0", sim::ReplyFault::ShortPayload, link::ReadBlock, "RS232. Ошибка обмена.(5)"},
      {"no reply to the marker", sim::ReplyFault::NoReply, link::WriteBuffer, silent},
      {"no reply to its store", sim::ReplyFault::NoReply, link::StoreBuffer, silent},
  };
  // Each case breaks one closing command after all pages are in: the marker stays 0xFF and Finish
  // is never sent.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim::DeviceSetup setup;
    setup.faults.push_back({c.fault, sim::CommandSelector::everyWithCode(c.code)});
    FirmwareRun job(setup);
    EXPECT_EQ(job.run(makeImage(3)), JobOutcome::Failed);
    EXPECT_EQ(job.rig.host.errors, std::vector<std::string>{c.linkError + "\n" + notClosed});
    EXPECT_TRUE(job.rig.host.informations.empty());
    EXPECT_EQ(job.rig.boot().program.size(), 3u);
    const auto& settings = job.rig.boot().settings.bytes;
    EXPECT_EQ(Bytes(settings.begin() + 16, settings.begin() + 20), Bytes(4, 0xFF)) << "block 0 unmarked";
    EXPECT_EQ(job.count(link::Finish), 0);
    EXPECT_FALSE(job.rig.portOpen());
  }
}

// Finish is tried three times, and its silence does not fail the load: the closing message is
// still shown.
TEST_F(FirmwareJob, UnansweredFinishStillEndsWithTheClosingMessage) {
  sim::DeviceSetup setup;
  setup.faults.push_back({sim::ReplyFault::NoReply, sim::CommandSelector::everyWithCode(link::Finish)});
  FirmwareRun job(setup);
  EXPECT_EQ(job.run(makeImage(1)), JobOutcome::Completed);
  EXPECT_EQ(job.count(link::Finish), 3);
  EXPECT_EQ(job.rig.host.informations.size(), 1u);
}

// Clicked while the device programs the second page: each answer takes long
// enough for the window to get its turn during the wait for it.
TEST_F(FirmwareJob, CancelIsSeenAtThePageBoundary) {
  // Twice the pump interval, so the window is pumped during every wait for an answer.
  rig.device.replyDelayMs = 2 * link::PortWait::kPumpIntervalMs;
  rig.host.onPump = [&] {
    // The click lands while the device handles the second page; the job notices it before a third
    // page.
    if (rig.boot().program.size() == 2) rig.host.cancelClicked = true;
  };
  rig.link.ui.onPump = rig.host.onPump;
  EXPECT_EQ(run(makeImage(5)), JobOutcome::Cancelled);
  EXPECT_EQ(rig.boot().program.size(), 2u);
  EXPECT_EQ(count(link::ReadBlock), 0) << "no closing sequence after a cancel";
  EXPECT_EQ(rig.host.errors, std::vector<std::string>{Unfinished(2, 5)});
  EXPECT_TRUE(rig.host.informations.empty());
  EXPECT_FALSE(rig.portOpen());
}

// The click reaches the job while the link waits for the answer, which
// takes long enough for the window to get its turn.
TEST_F(FirmwareJob, CancelDuringTheAnsweredPollStopsBeforeTheFirstPage) {
  rig.device.replyDelayMs = 2 * link::PortWait::kPumpIntervalMs;
  // The first pump comes during the wait for Identify's answer, so the job stops before any page.
  rig.link.ui.onPump = [&] { rig.host.cancelClicked = true; };
  EXPECT_EQ(run(makeImage(2)), JobOutcome::Cancelled);
  EXPECT_EQ(rig.codes(), std::vector<std::uint8_t>{link::Identify});
  EXPECT_EQ(rig.host.labels().back(), "Загрузка прошивки...") << "the image was checked first";
  EXPECT_TRUE(rig.host.errors.empty()) << "nothing was programmed: nothing to warn of";
}

// What is programmed is what was read before the port opened, whatever
// happens to the file meanwhile.
TEST_F(FirmwareJob, ImageIsReadOnceBeforeThePortOpens) {
  const Bytes image = makeImage(1);
  bool changed = false;
  rig.link.ui.onPump = [&] {
    // The file is overwritten once, on the first pump after the job started; what is programmed
    // must still be the original bytes.
    if (!std::exchange(changed, true)) testing::WriteFileBytes(folder / "image.rom", Bytes(image.size(), 0xEE));
  };
  EXPECT_EQ(run(image), JobOutcome::Completed);
  ASSERT_TRUE(changed);
  const auto& programmed = rig.boot().program.at(0x2000);
  EXPECT_TRUE(std::equal(programmed.begin(), programmed.end(), image.begin()));
}

TEST_F(FirmwareJob, FileThatCannotBeReadIsRefusedBeforeThePortOpens) {
  // A folder named like an image must be refused with its reason.
  fs::create_directory(folder / "folder.rom");
  rig.host.firmwareFile = folder / "folder.rom";
  EXPECT_EQ(RunLoadFirmwareJob(rig.environment()), JobOutcome::Failed);
  EXPECT_EQ(rig.host.errors, std::vector<std::string>{"Не удалось прочитать файл прошивки " +
                                                      (folder / "folder.rom").string() + ": это папка, а не файл."});
  EXPECT_TRUE(rig.link.ports.opens.empty());
}

// A cable pulled mid-load ends the job at once: the request it cut off is
// the last one sent, no time-out is waited for, and the box says the
// adapter went, how far the load got and what to do, the journal told first.
TEST(FirmwareJobUnplugged, EndsAtOnceSayingHowFarItGot) {
  // Every message starts with the lost adapter and ends with what to do.
  const std::string lost = "Адаптер COM1 отключён: связь с устройством потеряна.\n";
  const std::string again = "\nПодключите адаптер снова и выполните шаг 2 заново.";
  const std::string notClosed =
      "Все страницы прошивки запрограммированы (4 из 4), но завершающие команды загрузки не выполнены: сброс "
      "настроек мог не отметиться. Пока шаг 2 (загрузка прошивки) не выполнен заново до конца, МК использовать нельзя.";
  struct Case {
    const char* name;
    std::size_t requests;
    std::string done;
  };
  // Identify first, then 64 pieces and a ProgramPage for each page.
  for (const auto& c : {Case{"among page 3's pieces", 1 + 65 * 2 + 10, Unfinished(2, 4)},
                        Case{"at page 3's ProgramPage", 1 + 65 * 2 + 64, Unfinished(2, 4)},
                        Case{"in the closing commands", 1 + 65 * 4, notClosed}}) {
    FirmwareRun job;
    // Each page costs 65 requests, 64 pieces and a ProgramPage, after one Identify: 1 + 130 + 10
    // is ten pieces into page 3, 1 + 130 + 64 is page 3's ProgramPage, and 1 + 260 is the first
    // closing command.
    job.rig.unplugAfter(c.requests);
    EXPECT_EQ(job.run(makeImage(4)), JobOutcome::Failed) << c.name;
    EXPECT_EQ(job.rig.host.errors, std::vector<std::string>{lost + c.done + again}) << c.name;
    // The request numbered c.requests + 1 is the one cut off, and nothing is written after it.
    EXPECT_EQ(job.rig.link.line.writes.size(), c.requests + 1) << c.name << ": nothing after the cut-off request";
    ASSERT_TRUE(job.rig.link.line.goneAt) << c.name;
    // The job notices the loss sooner than one reply timeout.
    EXPECT_LT(job.rig.link.clock.tickCount() - *job.rig.link.line.goneAt, kJobReplyTimeoutMs)
        << c.name << ": no time-out waited for";
    const auto& events = job.rig.host.events;
    const auto told = std::find(events.begin(), events.end(), "adapter-lost");
    EXPECT_EQ(std::count(events.begin(), events.end(), "adapter-lost"), 1) << c.name;
    // The adapter-lost event comes directly before the error box.
    EXPECT_EQ(std::find(events.begin(), events.end(), "error-box") - told, 1) << c.name << ": told before the box";
    EXPECT_FALSE(job.rig.portOpen()) << c.name;
  }
}

}  // namespace
}  // namespace vortaboot::operations
