/*
 * Tests LoadFirmwareFile and LoadSettingsFile, which turn a path into a FirmwareFile or
 * SettingsFile or throw FirmwareImageError or SettingsFileError carrying the user's message. Each
 * case goes through Refusal, which maps a throw to its message and a normal return to "accepted",
 * so every check compares one string. The cases cover paths that are not regular files, unreadable
 * files, the size limit of each kind, a file of the other kind found by its name or its content,
 * settings whose range table reaches past the file's end, and the warning for bytes past whole
 * pages and trailer.
 */
#include "operations/input_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "operations/settings_file_error.h"
#include "temp_folder.h"

namespace vortaboot::operations {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A settings file as the read job writes it: a table of two ranges.
Bytes SavedSettings() {
  // data[0] holds the number of table entries, and entries start at data + 4 as a little-endian
  // 16-bit offset then a 16-bit length: offset 64 length 40, then offset 128 length 16.
  Bytes data(4064, 0);
  data[0] = 2;
  data[1] = 1;
  const std::uint8_t entries[] = {64, 0, 40, 0, 128, 0, 16, 0};
  std::copy(std::begin(entries), std::end(entries), data.begin() + 4);
  // The composed file is two bytes longer than data, 4066 bytes here.
  return ComposeSettingsFile(0x0104, data);
}

Bytes Image(std::size_t size) {
  Bytes bytes(size, 0x3C);
  // Type 0x2A, version 0x0104 and base 0x08004000, all little-endian after the type byte.
  const std::uint8_t trailer[] = {0x2A, 0x04, 0x01, 0x00, 0x40, 0x00, 0x08};
  std::copy(std::begin(trailer), std::end(trailer), bytes.end() - 7);
  return bytes;
}

// Each test gets a fresh temporary folder; put writes the bytes there and returns the path.
struct InputFiles : ::testing::Test {
  fs::path put(const std::string& name, const Bytes& bytes) {
    testing::WriteFileBytes(folder / name, bytes);
    return folder / name;
  }
  testing::TempFolder folder;
};

// Only Error is caught, so an exception of any other type escapes and fails the test rather than
// passing as a refusal.
template <typename Error, typename Load>
std::string Refusal(Load load, const fs::path& file) {
  try {
    load(file);
  } catch (const Error& error) {
    return error.what();
  }
  return "accepted";
}

std::string FirmwareRefusal(const fs::path& file) { return Refusal<FirmwareImageError>(LoadFirmwareFile, file); }
std::string SettingsRefusal(const fs::path& file) { return Refusal<SettingsFileError>(LoadSettingsFile, file); }

TEST_F(InputFiles, UsableFilesLoad) {
  // Two whole pages plus exactly the trailer leave no stray bytes, so no warning.
  const FirmwareFile firmware = LoadFirmwareFile(put("new.rom", Image(2 * 2048 + 7)));
  EXPECT_EQ(firmware.image.PageCount(), 2u);
  EXPECT_EQ(firmware.image.ImageVersion(), 0x0104);
  EXPECT_FALSE(firmware.warning);
  const SettingsFile settings = LoadSettingsFile(put("saved.pset", SavedSettings()));
  EXPECT_EQ(settings.deviceVersion, 0x0104);
  // settingsData keeps the 4064 data bytes without the two bytes ahead of them.
  EXPECT_EQ(settings.settingsData.size(), 4064u);
}

// Nothing here may block or be read without bound: each is refused at once.
TEST_F(InputFiles, AnythingButARegularFileIsRefusedWithItsReason) {
  const fs::path fifo = folder / "pipe.rom";
  // Opening a FIFO for reading blocks until a writer appears, so the loader must judge it by its
  // type before opening.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(folder / "folder.rom");
  struct Case {
    fs::path file;
    std::string why;
  };
  std::vector<Case> cases = {
      {folder / "missing.rom", "файл или папка не найдены"},
      {folder / "folder.rom", "это папка, а не файл"},
      {fifo, "это не обычный файл (устройство, канал или сокет)"},
  };
  // A device that never runs dry, of the test's own, where one can be made.
  if (::mknod((folder / "zero").c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0) {
    // The .rom link checks that the type is judged on what the link points to, not on the link
    // itself.
    fs::create_symlink(folder / "zero", folder / "zero.rom");
    cases.push_back({folder / "zero", "это не обычный файл (устройство, канал или сокет)"});
    cases.push_back({folder / "zero.rom", "это не обычный файл (устройство, канал или сокет)"});
  }
  for (const auto& c : cases) {
    // Every refusal has the form: prefix, path, a colon, the reason, a full stop.
    EXPECT_EQ(FirmwareRefusal(c.file), "Не удалось прочитать файл прошивки " + c.file.string() + ": " + c.why + ".");
  }
  // The settings loader gives the same reasons under its own prefix; fifo.parent_path() is the
  // test folder.
  EXPECT_EQ(
      SettingsRefusal(fifo.parent_path() / "missing.pset"),
      "Не удалось прочитать файл настроек " + (folder / "missing.pset").string() + ": файл или папка не найдены.");
}

TEST_F(InputFiles, UnreadableFileSaysPermissionDenied) {
  // Root bypasses permission bits, so the refusal could not happen.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  const fs::path file = put("locked.rom", Image(2048));
  fs::permissions(file, fs::perms::none);
  EXPECT_EQ(FirmwareRefusal(file), "Не удалось прочитать файл прошивки " + file.string() + ": нет прав доступа.");
}

TEST_F(InputFiles, EachKindHasItsSizeLimit) {
  const fs::path image = put("huge.rom", {});
  // resize_file extends the file with zero bytes; one byte over the limit is refused and the limit
  // itself is accepted, so the bound is inclusive.
  fs::resize_file(image, kMaxFirmwareFileSize + 1);
  EXPECT_EQ(FirmwareRefusal(image), "Файл прошивки " + image.string() + " слишком большой: допустимо не больше " +
                                        std::to_string(kMaxFirmwareFileSize) + " байт.");
  fs::resize_file(image, kMaxFirmwareFileSize);
  EXPECT_EQ(FirmwareRefusal(image), "accepted");

  const fs::path settings = put("huge.pset", SavedSettings());
  fs::resize_file(settings, kMaxSettingsFileSize + 1);
  // Only the key phrase is checked, not the whole settings message.
  EXPECT_NE(SettingsRefusal(settings).find("слишком большой"), std::string::npos);
  fs::resize_file(settings, kMaxSettingsFileSize);
  EXPECT_EQ(SettingsRefusal(settings), "accepted");
}

TEST_F(InputFiles, TheOtherKindIsRefusedByNameAndByContent) {
  const fs::path settingsAsSettings = put("a.pset", SavedSettings());
  const fs::path imageAsImage = put("b.rom", Image(2 * 2048 + 7));
  // A .pset name is refused by the firmware loader from the name alone.
  EXPECT_EQ(FirmwareRefusal(settingsAsSettings),
            "Файл " + settingsAsSettings.string() + " — файл настроек (.pset), а нужен файл прошивки (.rom).");
  EXPECT_EQ(SettingsRefusal(imageAsImage),
            "Файл " + imageAsImage.string() + " — файл прошивки (.rom), а нужен файл настроек (.pset).");

  // Under a .rom name, the range table in the content still marks the file as settings.
  const fs::path settingsAsImage = put("a.rom", SavedSettings());
  EXPECT_EQ(FirmwareRefusal(settingsAsImage),
            "Файл " + settingsAsImage.string() + " по содержимому — файл настроек, а нужен файл прошивки (.rom).");
  // Both an image whose trailer sits inside its only page and one with the trailer after two pages
  // are recognised as firmware by content.
  for (std::size_t size : {2048u, 2 * 2048u + 7}) {
    const fs::path imageAsSettings = put("b.pset", Image(size));
    EXPECT_EQ(SettingsRefusal(imageAsSettings),
              "Файл " + imageAsSettings.string() + " по содержимому — файл прошивки, а нужен файл настроек (.pset).")
        << size;
  }
  // The name check ignores letter case and wins even though the content is a valid image.
  EXPECT_EQ(FirmwareRefusal(put("upper.PSET", Image(2048))).find("файл настроек (.pset)") != std::string::npos, true);
}

// Settings of other sizes whose table stays inside them are settings all
// the same; 4066 bytes without a range table are no settings file.
TEST_F(InputFiles, OddSettingsFilesAreNotMistakenForImages) {
  Bytes oversized = SavedSettings();
  // Bytes past the table's ranges, here padding up to 65536, do not stop a file from loading as
  // settings.
  oversized.resize(65536, 0x5A);
  EXPECT_EQ(SettingsRefusal(put("big.pset", oversized)), "accepted");
  Bytes cut = SavedSettings();
  cut.resize(2 + 96 + 12);  // range 2 is 16 bytes at position 96, 12 of them carried
  EXPECT_EQ(SettingsRefusal(put("cut.pset", cut)), "accepted");
  // The size of a composed settings file alone does not make it settings: with no table entries
  // the bytes load as firmware.
  EXPECT_EQ(FirmwareRefusal(put("odd.rom", Bytes(4066, 0x00))), "accepted") << "no range table in it";
}

// A file whose own table reaches past its end is damaged whatever the
// device holds: refused here, with the words the job would use.
TEST_F(InputFiles, SettingsFileWhoseTableReachesPastItsEndIsRefused) {
  const struct {
    std::size_t size;
    std::string refusal;
  } cases[] = {
      {2 + 96 + 12, "accepted"},
      {2 + 96 + 11, "Файл настроек повреждён: запись 2 выходит за пределы файла."},
      {100, "Файл настроек повреждён: запись 2 выходит за пределы файла."},
      {2 + 10, "Файл настроек повреждён: таблица диапазонов обрывается на записи 2."},
  };
  for (const auto& c : cases) {
    Bytes cut = SavedSettings();
    cut.resize(c.size);
    EXPECT_EQ(SettingsRefusal(put("cut.pset", cut)), c.refusal) << c.size;
  }
}

// The last range of a settings space may end at its very end, offset 4096:
// the file is still known for settings by its content. One byte further no
// device could hold the table. Both load as settings: what a write carries
// stays inside the file.
TEST_F(InputFiles, RangeEndingAtTheSettingsSpaceEndIsPartOfASettingsFile) {
  // The entry's offset 4032 plus 64 reaches 4096 exactly; plus 65 goes one byte past.
  for (const std::uint16_t length : {64, 65}) {  // to 4096, then one byte past it
    Bytes data(4064, 0);
    data[0] = 1;
    data[1] = 1;
    // 0xC0, 0x0F is 0x0FC0, which is 4032 in little-endian order; lengths under 256 fit in the low
    // byte.
    const std::uint8_t entry[] = {0xC0, 0x0F, static_cast<std::uint8_t>(length), 0};  // offset 4032
    std::copy(std::begin(entry), std::end(entry), data.begin() + 4);
    const Bytes file = ComposeSettingsFile(0x0104, data);
    EXPECT_EQ(SettingsRefusal(put("end.pset", file)), "accepted") << length;
    // Only the 64-byte range is recognised as settings by content; the 65-byte file is accepted by
    // the firmware loader.
    EXPECT_EQ(FirmwareRefusal(put("end.rom", file)).find("по содержимому — файл настроек") != std::string::npos,
              length == 64)
        << length;
  }
}

TEST_F(InputFiles, BytesBeyondWholePagesAndTrailerAreWarnedOf) {
  const struct {
    std::size_t size;
    std::optional<std::string> tail;  // the bytes the warning names, if any
  } cases[] = {
      {2048, std::nullopt}, {2 * 2048 + 7, std::nullopt}, {2048 + 7, std::nullopt},
      {3000, "952"},        {2 * 2048 + 3, "3"},          {2048 + 100, "100"},
  };
  for (const auto& c : cases) {
    const fs::path file = put("x.rom", Image(c.size));
    const FirmwareFile firmware = LoadFirmwareFile(file);
    // The warning does not trim the image: Size still counts every byte read.
    EXPECT_EQ(firmware.image.Size(), c.size) << "the image keeps every byte, as the format reads it";
    ASSERT_EQ(firmware.warning.has_value(), c.tail.has_value()) << c.size;
    if (!c.tail) continue;
    // c.size / 2048 is the number of whole pages, 1 for 3000 bytes.
    EXPECT_EQ(*firmware.warning, "Внимание: размер файла " + file.string() + " (" + std::to_string(c.size) +
                                     " байт) не кратен 2048: последние " + *c.tail + " байт после " +
                                     std::to_string(c.size / 2048) + " целых страниц в МК загружены не будут.");
  }
}

// Short files get the format's own messages, the same wording FirmwareImage gives in its own test.
TEST_F(InputFiles, TooShortFilesAreRefusedByTheFormatsOwnChecks) {
  EXPECT_EQ(FirmwareRefusal(put("short.rom", {1, 2, 3})),
            "Файл прошивки слишком короткий: длина 3 байт, в нём нет ни одной целой страницы (2048 байт).");
  EXPECT_EQ(FirmwareRefusal(put("trailer.rom", Image(7))),
            "Файл прошивки слишком короткий: длина 7 байт, в нём нет ни одной целой страницы (2048 байт).");
  EXPECT_EQ(FirmwareRefusal(put("almost.rom", Image(2047))),
            "Файл прошивки слишком короткий: длина 2047 байт, в нём нет ни одной целой страницы (2048 байт).");
  // One byte cannot even hold the two leading bytes.
  EXPECT_EQ(SettingsRefusal(put("short.pset", {4})), "Файл настроек повреждён: в нём меньше двух байт.");
  // Three bytes leave only one data byte, too few for the table's header.
  EXPECT_EQ(SettingsRefusal(put("head.pset", {4, 1, 0})),
            "Файл настроек повреждён: в нём нет заголовка таблицы диапазонов.");
}

}  // namespace
}  // namespace vortaboot::operations
