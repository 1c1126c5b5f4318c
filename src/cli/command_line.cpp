/*
 * Turns vortaboot-cli's arguments into a CommandLine, throwing UsageError with a Russian message
 * for the user on any mistake. The verbRules table is the one source of commands: the first
 * argument must name one of its entries, and that entry's option set decides which options the
 * command accepts. The same table feeds CommandSyntaxes and the did-you-mean suggestions. The
 * remaining arguments are split into positionals and options, and each option value goes through
 * its own parser. The count of positionals is checked against the rule at the end, or by
 * applyStationJob for station.
 */
#include "cli/command_line.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>

#include "cli/did_you_mean.h"
#include "link/qv_rs_base.h"
#include "platform/utf8_path.h"

namespace vortaboot::cli {
namespace {

// needsFile asks for exactly one positional file; for station it only shows in CommandSyntaxes,
// since applyStationJob counts station's positionals itself. options holds the long names the
// command accepts, and -q is turned into --quiet before the lookup.
struct VerbRule {
  Verb verb;
  bool needsFile;
  std::set<std::string> options;
};

const std::map<std::string, VerbRule>& verbRules() {
  // A std::map keeps the commands in name order, so the syntaxes and the suggestion candidates
  // come out sorted; the static table is built on first use.
  static const std::map<std::string, VerbRule> rules{
      {"ports", {Verb::Ports, false, {"--json"}}},
      {"read-settings",
       {Verb::ReadSettings, false, {"--port", "--dir", "--wait", "--trace", "--line", "--json", "--quiet"}}},
      {"load-firmware", {Verb::LoadFirmware, true, {"--port", "--wait", "--trace", "--line", "--json", "--quiet"}}},
      {"write-settings",
       {Verb::WriteSettings, true, {"--port", "--wait", "--trace", "--line", "--verify", "--json", "--quiet"}}},
      {"upgrade", {Verb::Upgrade, true, {"--port", "--dir", "--wait", "--trace", "--line", "--json", "--quiet"}}},
      {"info", {Verb::Info, true, {}}},
      {"journal", {Verb::Journal, false, {"--last", "--json"}}},
      {"station", {Verb::Station, true, {"--port", "--station", "--dir", "--gone", "--line", "--verify", "--json"}}},
  };
  return rules;
}

const std::set<std::string>& flagOptions() {
  // These take no value; every other option in a rule takes one, after = or as the next argument.
  static const std::set<std::string> flags{"--trace", "--verify", "--json", "--quiet"};
  return flags;
}

template <typename Names>
std::vector<std::string> namesOf(const Names& names) {
  std::vector<std::string> list;
  for (const auto& name : names) {
    // A map entry has .first and gives its key, while a set element is a string and is taken
    // whole; the choice is made at compile time.
    if constexpr (requires { name.first; }) {
      list.push_back(name.first);
    } else {
      list.push_back(name);
    }
  }
  return list;
}

bool allDigits(const std::string& text) {
  // Empty text counts as not digits, so stoi never sees an empty string.
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "3" or "COM3" (any case).
std::optional<int> comNumberIn(const std::string& text) {
  std::string digits = text;
  // The prefix is cut only when something follows it, so "COM" alone is kept and then fails as not
  // digits. Examples: "com12" gives 12, and "007" gives 7.
  if (text.size() > 3 && (text[0] == 'C' || text[0] == 'c') && (text[1] == 'O' || text[1] == 'o') &&
      (text[2] == 'M' || text[2] == 'm')) {
    digits = text.substr(3);
  }
  // Three digits at most keep stoi far from overflow; the range check then refuses 0 and any
  // number above kPortCount.
  if (!allDigits(digits) || digits.size() > 3) return std::nullopt;
  const int port = std::stoi(digits);
  if (port < 1 || port > link::TQV_RS_Base::kPortCount) return std::nullopt;
  return port;
}

bool looksLikeDevicePath(const std::string& text) {
  return text.find('/') != std::string::npos || text.find('\\') != std::string::npos;
}

int parsePort(const std::string& text) {
  if (auto port = comNumberIn(text)) return *port;
  // Callers try "all", lists, identities and device paths before this; the message still names
  // every form --port takes.
  throw UsageError("--port: ожидается номер COM-порта от 1 до " + std::to_string(link::TQV_RS_Base::kPortCount) +
                   " (3 или COM3), usb:СЕРИЙНЫЙ-НОМЕР, usb-path:USB-ПУТЬ, список (1,2,5), all или путь к "
                   "устройству, а не \"" +
                   text + "\"");
}

// "usb:SERIAL" or "usb-path:LOCATION": added to the identities to look up,
// true; anything else, false.
bool takeIdentity(CommandLine& line, const std::string& text) {
  auto identity = platform::ParsePortIdentity(text);
  if (!identity) return false;
  // A prefix with nothing after it, such as "usb:", is refused.
  if (identity->value.empty()) throw UsageError("--port: после \"" + text + "\" не указано, какой адаптер");
  // Duplicates are found by kind and value together, across every item of a list.
  for (const auto& seen : line.portIdentities) {
    if (seen.by == identity->by && seen.value == identity->value) {
      throw UsageError("--port: " + text + " указан дважды");
    }
  }
  line.portIdentities.push_back(*identity);
  return true;
}

void applyPorts(CommandLine& line, const std::string& text) {
  // Each --port replaces whatever an earlier one set, so the last one given wins.
  line.port.reset();
  line.portDevice.clear();
  line.ports.clear();
  line.allPorts = false;
  line.portIdentities.clear();
  // The forms are tried in this order: all, a list, one identity, a device path, one number. List
  // items can only be identities or numbers.
  if (text == "all") {
    line.allPorts = true;
  } else if (text.find(',') != std::string::npos) {
    std::set<int> seen;
    // The loop runs while start is at most size, so a trailing or doubled comma yields an empty
    // item, which parsePort refuses. Example: "1,usb:A1,5" gives ports {1, 5} and one identity.
    for (std::size_t start = 0; start <= text.size();) {
      // With no comma left, the item runs to the end, and start becomes size + 1, which ends the
      // loop.
      const std::size_t comma = std::min(text.find(',', start), text.size());
      const std::string item = text.substr(start, comma - start);
      start = comma + 1;
      if (takeIdentity(line, item)) continue;
      const int port = parsePort(item);
      if (!seen.insert(port).second) throw UsageError("--port: COM" + std::to_string(port) + " указан дважды");
      line.ports.push_back(port);
    }
  } else if (takeIdentity(line, text)) {
    return;
  } else if (looksLikeDevicePath(text)) {
    line.portDevice = text;
  } else {
    line.port = parsePort(text);
  }
}

// Any positive count; one too large to hold asks for every record.
std::size_t parseCount(const std::string& text) {
  // Leading zeros are allowed ("007" is 7), but text made only of zeros is not positive.
  const bool positive = allDigits(text) && text.find_first_not_of('0') != std::string::npos;
  if (!positive) throw UsageError("--last: ожидается число записей от 1, а не \"" + text + "\"");
  std::size_t count = 0;
  for (const char digit : text) {
    const std::size_t value = static_cast<std::size_t>(digit - '0');
    // True when count * 10 + value would pass SIZE_MAX, so the count saturates instead of
    // wrapping.
    if (count > (SIZE_MAX - value) / 10) return SIZE_MAX;
    count = count * 10 + value;
  }
  return count;
}

double parseSeconds(const std::string& text, const std::string& option = "--wait") {
  std::size_t used = 0;
  double seconds = -1;
  // stod throws for text that is no number or is out of range; seconds then stays -1 and used
  // stays 0, and the check below reports it.
  try {
    seconds = std::stod(text, &used);
  } catch (const std::exception&) {
  }
  // used catches trailing text such as "2s", isfinite catches inf and nan, and zero or a negative
  // number is refused.
  if (used != text.size() || !std::isfinite(seconds) || seconds <= 0) {
    throw UsageError(option + ": ожидается положительное число секунд, а не \"" + text + "\"");
  }
  return seconds;
}

// The kinds of line, as the link numbers them.
constexpr std::pair<const char*, std::uint8_t> kLines[] = {{"rs485", 2}, {"rs485-no-echo", 1}, {"rs232", 0}};

// Gives the number kLines pairs with the name. These numbers agree with CommandLine::portType,
// whose default 2 is rs485, and LineName reads the same table backwards.
std::uint8_t parseLine(const std::string& text) {
  for (const auto& [name, portType] : kLines) {
    if (text == name) return portType;
  }
  throw UsageError("--line: ожидается rs485, rs485-no-echo или rs232, а не \"" + text + "\"");
}

// "--name=value" or "--name value".
std::pair<std::string, std::optional<std::string>> splitOption(const std::string& argument) {
  // The split is at the first =, so "--dir=a=b" gives the value "a=b". "--port=" gives a value
  // that is present but empty, not a missing one.
  const auto equals = argument.find('=');
  if (equals == std::string::npos) return {argument, std::nullopt};
  return {argument.substr(0, equals), argument.substr(equals + 1)};
}

void applyOption(CommandLine& line, const std::string& name, const std::string& value) {
  // Only called for valued options the verb accepts; each name matches at most one line, and flags
  // match none.
  if (name == "--port") applyPorts(line, value);
  if (name == "--dir") line.folder = platform::PathFromUtf8(value);
  if (name == "--wait") line.waitSeconds = parseSeconds(value);
  if (name == "--line") line.portType = parseLine(value);
  if (name == "--last") line.last = parseCount(value);
  if (name == "--gone") line.goneSeconds = parseSeconds(value, name);
  if (name == "--station") line.stationFile = platform::PathFromUtf8(value);
}

void applyFlag(CommandLine& line, const std::string& name) {
  if (name == "--trace") line.trace = true;
  if (name == "--verify") line.verify = true;
  if (name == "--json") line.json = true;
  if (name == "--quiet") line.quiet = true;
}

[[noreturn]] void rejectOption(const std::string& name, const std::string& verb, const VerbRule& rule) {
  // An option that some other command takes is reported as not fitting this one. Otherwise it is
  // unknown, and suggestions come only from this command's options.
  std::set<std::string> known;
  for (const auto& [other, otherRule] : verbRules()) known.insert(otherRule.options.begin(), otherRule.options.end());
  if (known.count(name)) throw UsageError("параметр " + name + " не подходит к команде " + verb);
  throw UsageError("неизвестный параметр " + name + DidYouMean(name, namesOf(rule.options)));
}

// station JOB [FILE]: the job each device gets, and its file when it takes
// one; the ports are named, since a station never guesses where devices sit.
void applyStationJob(CommandLine& line, const std::vector<std::string>& positional) {
  static const std::set<std::string> jobs{"read-settings", "load-firmware", "write-settings", "upgrade"};
  // positional holds the job name first, then its file when the job takes one.
  if (positional.empty() || !jobs.count(positional.front())) {
    throw UsageError("station: ожидается работа read-settings, load-firmware, write-settings или upgrade" +
                     (positional.empty() ? std::string() : ", а не \"" + positional.front() + "\""));
  }
  const VerbRule& job = verbRules().at(positional.front());
  line.stationJob = job.verb;
  // Upgrade turns on verification before the check below, so only an explicit --verify with
  // read-settings or load-firmware is refused.
  line.verify = line.verify || job.verb == Verb::Upgrade;
  const std::size_t expected = job.needsFile ? 2 : 1;
  // Example: "station upgrade a.rom b.rom" has 3 positionals where 2 are expected, and is told the
  // job needs exactly one file.
  if (positional.size() != expected) {
    throw UsageError(job.needsFile ? "station " + positional.front() + ": нужен ровно один файл"
                                   : "лишний аргумент \"" + positional.back() + "\"");
  }
  if (job.needsFile) line.file = platform::PathFromUtf8(positional.back());
  if (line.verify && job.verb != Verb::WriteSettings && job.verb != Verb::Upgrade) {
    throw UsageError("--verify подходит только к write-settings и upgrade");
  }
  // The equality holds when both ports and a station file are given, or neither is; a device path
  // is refused either way.
  const bool portsNamed = line.allPorts || !line.ports.empty() || line.port || !line.portIdentities.empty();
  if (line.stationFile.empty() == !portsNamed || !line.portDevice.empty()) {
    throw UsageError("station: укажите порты --port (список, all) или файл стенда --station, одно из двух");
  }
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  for (const auto& argument : arguments) {
    // Help and version win wherever they stand before a lone --, even after an unknown command or
    // as an option's value. Help returns the default verb, Help.
    if (argument == "--") break;
    if (argument == "--help" || argument == "-h") return line;
    if (argument == "--version") {
      line.verb = Verb::Version;
      return line;
    }
  }
  if (arguments.empty()) throw UsageError("не указана команда");
  const auto rule = verbRules().find(arguments[0]);
  if (rule == verbRules().end()) {
    throw UsageError("неизвестная команда \"" + arguments[0] + "\"" + DidYouMean(arguments[0], namesOf(verbRules())));
  }
  line.verb = rule->second.verb;
  // Upgrade always verifies; for station, applyStationJob sets this from the job.
  line.verify = line.verb == Verb::Upgrade;
  std::vector<std::string> positional;
  bool optionsEnded = false;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    // After --, and for "-", an empty argument or anything not starting with -, the argument is a
    // positional.
    if (optionsEnded || arguments[i] == "-" || arguments[i].empty() || arguments[i][0] != '-') {
      positional.push_back(arguments[i]);
      continue;
    }
    if (arguments[i] == "--") {
      optionsEnded = true;
      continue;
    }
    // Only the exact argument "-q" becomes --quiet, so "-q=x" and other short forms go to
    // rejectOption as unknown.
    auto [name, value] = splitOption(arguments[i] == "-q" ? "--quiet" : arguments[i]);
    if (!rule->second.options.count(name)) rejectOption(name, arguments[0], rule->second);
    // A flag written as --json=x is refused rather than ignored.
    if (flagOptions().count(name)) {
      if (value) throw UsageError(name + " не принимает значения");
      applyFlag(line, name);
      continue;
    }
    if (!value) {
      // The next argument is taken as the value even when it starts with -, so "--dir -x" sets the
      // folder to "-x".
      if (++i == arguments.size()) throw UsageError(name + ": не указано значение");
      value = arguments[i];
    }
    applyOption(line, name, *value);
  }
  if (line.verb == Verb::Station) {
    applyStationJob(line, positional);
    return line;
  }
  const std::size_t expected = rule->second.needsFile ? 1 : 0;
  if (positional.size() != expected) {
    // positional.front() is read only when expected is 0, so there is at least one extra argument
    // to name.
    throw UsageError(expected ? "команде " + arguments[0] + " нужен ровно один файл"
                              : "лишний аргумент \"" + positional.front() + "\"");
  }
  if (expected) line.file = platform::PathFromUtf8(positional.front());
  return line;
}

std::vector<CommandSyntax> CommandSyntaxes() {
  // Entries come in command-name order, each with the option set's own sorted order.
  std::vector<CommandSyntax> syntaxes;
  for (const auto& [name, rule] : verbRules()) {
    syntaxes.push_back({name, rule.needsFile, namesOf(rule.options)});
  }
  return syntaxes;
}

void PrintUsageError(std::ostream& err, const std::string& message) {
  err << "vortaboot-cli: " << message << "\nПодробнее: vortaboot-cli --help\n" << std::flush;
}

const char* LineName(std::uint8_t portType) {
  for (const auto& [name, type] : kLines) {
    if (type == portType) return name;
  }
  // A type outside the table is named as the default line.
  return "rs485";
}

std::string HelpText() {
  return R"(vortaboot-cli: обслуживание устройства через его загрузчик по последовательному порту.

Использование:
  vortaboot-cli ports [--json]
  vortaboot-cli read-settings [--port P] [--dir DIR] [--wait SEC] [--line KIND] [--trace] [--json] [-q]
  vortaboot-cli load-firmware FILE [--port P] [--wait SEC] [--line KIND] [--trace] [--json] [-q]
  vortaboot-cli write-settings FILE [--port P] [--verify] [--wait SEC] [--line KIND] [--trace] [--json] [-q]
  vortaboot-cli upgrade FILE [--port P] [--dir DIR] [--wait SEC] [--line KIND] [--trace] [--json] [-q]
  vortaboot-cli info FILE
  vortaboot-cli journal [--last N] [--json]
  vortaboot-cli station JOB FILE --port LIST|all | --station STATION.ini [--dir DIR] [--gone SEC] [--line KIND] [--verify] [--json]
  vortaboot-cli station read-settings --port LIST|all | --station STATION.ini [--dir DIR] [--gone SEC] [--line KIND] [--json]
  vortaboot-cli --help | --version

Команды:
  ports           COM-порты (1..256), устройства за ними и что это за порты: USB-адаптер
                  (коды производителя и изделия, изготовитель, изделие, серийный номер,
                  USB-путь), CDC-ACM, Bluetooth, встроенный порт. С --json - по объекту
                  JSON на строку.
  read-settings   Шаг 1: считать настройки из МК в новый файл ГГГГ_ММ_ДД_ЧЧ_ММ.pset
                  (имя занято: ГГГГ_ММ_ДД_ЧЧ_ММ_2.pset, _3, ...; файлы не заменяются).
  load-firmware   Шаг 2: загрузить прошивку FILE (.rom); после неё МК сбрасывает настройки.
  write-settings  Шаг 3: записать ранее сохранённые настройки FILE (.pset) в МК.
  upgrade         Шаги 1, 2 и 3 подряд: сохранить настройки МК в новый .pset, загрузить
                  прошивку FILE (.rom) и записать тот же .pset обратно с проверкой.
                  Файл .pset остаётся; при сбое сказано, какой командой закончить.
  info            Показать содержимое файла прошивки (.rom) или настроек (.pset).
  journal         Журнал выполненных работ таблицей (последние N, по умолчанию 20).
  station         Производственный стенд: на каждом порту (гнезде) по кругу ждать
                  устройство (опрос Identify, без просьбы переподключить питание),
                  выполнить над ним работу JOB (upgrade, load-firmware, read-settings,
                  write-settings; со всеми проверками и журналом, настройки - в
                  DIR/settings-ГНЕЗДО), дождаться, пока его снимут (не отвечает
                  --gone секунд; оставшееся в загрузчике второй раз не обслуживается),
                  и ждать следующее. Порты не ждут друг друга. На терминале - таблица,
                  иначе строка на событие с именем гнезда; --json - событие JSON на
                  строку. Первое Ctrl+C: начатые работы доделываются, новые не
                  начинаются; второе: работы останавливаются сразу в безопасном месте.
                  В конце - итоги по гнёздам и всего.

Каждая команда работы с МК просит переподключить питание МК и ждёт ответа загрузчика.

Параметры:
  --port P    COM-порт: номер 1..256 или COM3; путь к устройству (/dev/ttyUSB0,
              /dev/serial/by-id/...), если ему сопоставлен COM-номер; адаптер по
              серийному номеру, usb:A10KXYZ1, или по USB-гнезду, usb-path:1-2.3 (как
              их показывает ports; адаптер должен найтись ровно один); список 1,2,5
              или usb:A1,usb:B2, или all (все порты из списка ports) - тогда работа
              идёт на всех портах сразу, каждая в своём процессе, а в конце выводится
              сводная таблица. Без параметра берётся порт с наименьшим номером, но
              не Bluetooth и, если есть другие, не встроенный.
  --dir DIR   папка для файла настроек (по умолчанию текущая).
  --wait SEC  ждать ответа загрузчика не дольше SEC секунд (по умолчанию без ограничения);
              при работе на одном порту так же ждать и порт, которого ещё нет
              (адаптер не вставлен).
  --line KIND линия: rs485 (RS-485 с эхом, по умолчанию), rs485-no-echo (RS-485 без эха,
              например адаптер с автоматическим направлением, или RS-422), rs232.
  --verify    после записи прочитать записанные блоки и сравнить (в upgrade всегда).
  --trace     выводить каждый отправленный (->) и принятый (<-) кадр в шестнадцатеричном виде.
  --json      вместо итогового сообщения вывести в стандартный вывод запись журнала (JSON).
  -q, --quiet без хода работы: только итог и ошибки.
  --last N    journal: сколько последних записей показать.
  --station STATION.ini
              station: гнёзда стенда по именам, в разделе [slots] строки
              ИМЯ = usb:СЕРИЙНЫЙ-НОМЕР или ИМЯ = usb-path:USB-ПУТЬ; гнездо сохраняет
              имя, даже когда его адаптер получил другой COM-номер.
  --gone SEC  station: сколько секунд устройство не должно отвечать, чтобы считаться
              снятым (по умолчанию 2).
  --          дальше только файлы, даже если имя начинается с "-".

Линия: 19200 бод, 8 бит данных, без чётности, 2 стоповых бита, без управления потоком.
COM-номера: ссылки comN в папке $VORTABOOT_PORTS или ~/.config/vortaboot/ports,
иначе порты USB, ACM и встроенные UART по порядку (см. README).
Журнал: ${XDG_STATE_HOME:-~/.local/state}/vortaboot/journal.jsonl, по строке JSON на работу.

Коды завершения:
  0    успех; итоговое сообщение выведено в стандартный вывод
  1    ошибка во время работы или порт не открылся (причина - в стандартном потоке
       ошибок), либо итоговое сообщение не удалось вывести; на нескольких портах -
       хотя бы на одном порту работа не удалась; station - хотя бы одно устройство
       не обслужено (station, остановленный Ctrl+C без таких устройств, - 0)
  2    ошибка в командной строке или в файле (порт не открывался)
  3    загрузчик не ответил или порт не появился за время --wait
  130  прервано Ctrl+C (SIGINT); 129 - SIGHUP (разрыв сеанса), 143 - SIGTERM.
       Первый сигнал останавливает работу в безопасном месте (во время ожидания
       загрузчика или между страницами прошивки), повторный - сразу, порт закрывается.
       Если загрузка прошивки остановлена до конца, сообщается, сколько страниц
       записано; до использования МК шаг 2 нужно выполнить заново.
)";
}

}  // namespace vortaboot::cli
