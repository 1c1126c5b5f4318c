/*
 * Holds the fixed texts and the text builders the device jobs show in the progress window and the
 * message boxes. The builders only put the counts they are given into their sentences. The texts
 * for a cut-off job say what state the device and the file are left in, so each builder fits one
 * point at which a job can stop.
 */
#pragma once
// Texts the device jobs show.

#include <cstddef>
#include <string>

namespace vortaboot::operations::message {

inline constexpr const char* kPowerCycle = "Переподключите питание МК";

inline constexpr const char* kCheckingDevice = "Определение версии МК...";
inline constexpr const char* kLoadingFirmware = "Загрузка прошивки...";
inline constexpr const char* kTypeMismatch = "Тип МК не совпадает с версией ПО.";
inline constexpr const char* kRefusedVersion = "Программа не предназначена для данного устойства.";
inline constexpr const char* kFirmwareLoaded =
    "Загрузка окончена. Производится сброс настроек. Через 10 секуд отключите МК от компьютера.";

// A firmware load that stopped before its end, for whatever reason.
inline std::string FirmwareUnfinished(std::size_t programmed, std::size_t pages) {
  // Both counts go in as given: (5, 12) reads "5 из 12", and the text then says the device must
  // not be used until step 2 is run again to its end.
  return "Прошивка загружена не полностью: запрограммировано страниц " + std::to_string(programmed) + " из " +
         std::to_string(pages) +
         ". Пока шаг 2 (загрузка прошивки) не выполнен заново до конца, "
         "МК использовать нельзя.";
}

// A load whose every page was programmed but whose closing commands failed:
// block 0 may be unmarked, so the new firmware would start on old settings.
inline std::string FirmwareNotClosed(std::size_t pages) {
  // Takes one count and prints it on both sides, since here every page was programmed.
  return "Все страницы прошивки запрограммированы (" + std::to_string(pages) + " из " + std::to_string(pages) +
         "), но завершающие команды загрузки не выполнены: сброс настроек мог не отметиться. Пока шаг 2 "
         "(загрузка прошивки) не выполнен заново до конца, МК использовать нельзя.";
}

// The last line of the message after an adapter was pulled mid-job.
inline std::string ReconnectAndRepeat(int step) {
  // step is inserted as given, matching the "шаг 2" wording of the firmware texts above.
  return "Подключите адаптер снова и выполните шаг " + std::to_string(step) + " заново.";
}

// For a read cut off part way: it says the file was not saved and the device was not changed.
inline std::string SettingsReadCutOff(long blocks, long total) {
  return "Прочитано блоков настроек: " + std::to_string(blocks) + " из " + std::to_string(total) +
         "; файл не сохранён, МК не изменён.";
}

// For a write stopped before anything was sent: neither the device nor the file changed.
inline constexpr const char* kSettingsWriteNotBegun = "Запись настроек не начата: МК не изменён. Файл настроек цел.";

inline std::string SettingsWriteCutOff(long ranges, long total) {
  // Unlike the not-begun text, this one warns that the device may hold settings written only in
  // part.
  return "Записано диапазонов настроек: " + std::to_string(ranges) + " из " + std::to_string(total) +
         "; в МК настройки могут быть записаны частично. Файл настроек цел.";
}

inline std::string SettingsCheckCutOff(long ranges) {
  // For a stop after every range was written but before the check ended: one count is printed on
  // both sides.
  return "Все диапазоны настроек записаны (" + std::to_string(ranges) + " из " + std::to_string(ranges) +
         "), но проверка не закончена. Файл настроек цел.";
}

inline constexpr const char* kLowPower = "Низкое питание устройства(1).";
inline constexpr const char* kEraseFailed = "Ошибка стирания памяти программ.";
inline constexpr const char* kAddressError1 = "Ошибка адресации (1).";
inline constexpr const char* kAddressError2 = "Ошибка адресации (2).";
inline constexpr const char* kWriteFailed1 = "Сбой при записи.";
inline constexpr const char* kWriteFailed2 = "Сбой при записи(2).";

inline constexpr const char* kReadingSettings = "Чтение настроек...";
// Ends in a space because the file name is appended after it.
inline constexpr const char* kSettingsSaved = "Настройки сохранены в файл ";

inline constexpr const char* kReadingTable = "Чтение FAT...";
inline constexpr const char* kWritingSettings = "Запись настроек...";
inline constexpr const char* kDeviceVersionMismatch = "Версия настроек не совпадает с версией устройства!";
inline constexpr const char* kTableVersionMismatch = "Версия настроек не совпадает с версией прошивки!";
inline constexpr const char* kSettingsWritten = "Настройки записаны в МК";
inline constexpr const char* kVerifyingSettings = "Проверка записанных настроек...";

}  // namespace vortaboot::operations::message
