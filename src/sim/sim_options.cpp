/*
 * Turns vortaboot-sim's arguments into SimOptions. --help and --version are looked for anywhere
 * first and, when found, end parsing at once. Otherwise each argument is either one of two bare
 * flags or a --name that takes a value, and the name is dispatched through a table of setters that
 * check ranges. Checks that involve several options, such as the ROM request and --replug-after,
 * run only after every argument has been read, so the order of options does not affect them.
 */
#include "sim/sim_options.h"

#include <functional>
#include <initializer_list>
#include <map>

#include "platform/posix/port_map.h"
#include "sim/option_values.h"

namespace vortaboot::sim {
namespace {

using Setter = std::function<void(SimOptions&, const std::string&)>;

// As an FTDI chip allows.
constexpr std::uint32_t kLongestLatencyMs = 255;
// The largest --adapter-buffer size accepted, in bytes.
constexpr std::uint32_t kLargestBuffer = 65536;

AdapterSetting& adapter(SimOptions& options) {
  // Whichever adapter option comes first creates the setting, with defaults for the other.
  if (!options.adapter) options.adapter.emplace();
  return *options.adapter;
}

// Seconds, fractions allowed, up to a day.
double parseSeconds(const std::string& option, const std::string& text) {
  std::size_t used = 0;
  // -1 remains if stod throws, so the range test below rejects it.
  double seconds = -1;
  try {
    seconds = std::stod(text, &used);
  } catch (const std::exception&) {
  }
  // `used` must cover the whole text, so "1.5s" fails. The negated test also rejects NaN and
  // infinity. For example, "0.25" gives 0.25 s.
  if (used != text.size() || !(seconds >= 0 && seconds <= 86400)) {
    throw OptionError(option + ": ожидается число секунд от 0 до 86400, а не \"" + text + "\"");
  }
  return seconds;
}

RomRequest& rom(SimOptions& options) {
  // Any of --make-rom, --pages or --base creates the request, so --pages alone is caught by
  // requireWholeRomRequest.
  if (!options.makeRom) options.makeRom.emplace();
  return *options.makeRom;
}

const std::map<std::string, Setter>& valueOptions() {
  // The table is built on first use and shared afterwards.
  static const std::map<std::string, Setter> setters{
      {"--com",
       [](SimOptions& o, const std::string& v) {
         // Parsed within 0 to kMaxComNumber, with 0 then refused, so the accepted range is 1 to
         // kMaxComNumber.
         o.comNumber = static_cast<int>(parseNumber("--com", v, platform::kMaxComNumber));
         if (o.comNumber == 0)
           throw OptionError("--com: номер порта от 1 до " + std::to_string(platform::kMaxComNumber));
       }},
      {"--pace",
       [](SimOptions& o, const std::string& v) {
         // Up to 4000000 baud; 0 is refused below.
         o.paceBaud = parseNumber("--pace", v, 4000000);
         if (*o.paceBaud == 0) throw OptionError("--pace: скорость должна быть больше 0");
       }},
      {"--adapter-latency",
       [](SimOptions& o, const std::string& v) {
         adapter(o).latency = std::chrono::milliseconds(parseNumber("--adapter-latency", v, kLongestLatencyMs));
         // The latency is already stored when this throws, but the error ends parsing anyway.
         if (adapter(o).latency.count() == 0) throw OptionError("--adapter-latency: от 1 до 255 мс");
       }},
      {"--adapter-buffer",
       [](SimOptions& o, const std::string& v) {
         adapter(o).bufferSize = parseNumber("--adapter-buffer", v, kLargestBuffer);
         if (adapter(o).bufferSize == 0) throw OptionError("--adapter-buffer: буфер не меньше 1 байта");
       }},
      {"--unplug-after",
       [](SimOptions& o, const std::string& v) {
         o.unplugAfter = parseNumber("--unplug-after", v, UINT32_MAX);
         if (*o.unplugAfter == 0) throw OptionError("--unplug-after: число запросов от 1");
       }},
      {"--replug-after",
       [](SimOptions& o, const std::string& v) { o.replugAfterSeconds = parseSeconds("--replug-after", v); }},
      {"--leave-after-job",
       [](SimOptions& o, const std::string& v) { o.leaveAfterJobSeconds = parseSeconds("--leave-after-job", v); }},
      {"--answer-after",
       [](SimOptions& o, const std::string& v) {
         // There is no lower bound, so 0 is accepted.
         o.device.silentPolls = parseNumber("--answer-after", v, UINT32_MAX);
       }},
      {"--fault", [](SimOptions& o, const std::string& v) { o.device.faults.push_back(parseFaultRule(v)); }},
      {"--program-status",
       [](SimOptions& o, const std::string& v) { o.device.programStatus.push_back(parseProgramStatusRule(v)); }},
      {"--type",
       [](SimOptions& o, const std::string& v) {
         // Checked against 0xFF before narrowing, so the cast loses nothing.
         o.device.identity.deviceType = static_cast<std::uint8_t>(parseNumber("--type", v, 0xFF));
       }},
      {"--device-version",
       [](SimOptions& o, const std::string& v) {
         o.device.identity.deviceVersion = static_cast<std::uint16_t>(parseNumber("--device-version", v, 0xFFFF));
       }},
      {"--settings", [](SimOptions& o, const std::string& v) { o.settingsFile = v; }},
      {"--program", [](SimOptions& o, const std::string& v) { o.programFile = v; }},
      {"--log", [](SimOptions& o, const std::string& v) { o.logFile = v; }},
      {"--make-rom", [](SimOptions& o, const std::string& v) { rom(o).file = v; }},
      {"--pages", [](SimOptions& o, const std::string& v) { rom(o).pages = parseNumber("--pages", v, 65536); }},
      {"--base", [](SimOptions& o, const std::string& v) { rom(o).base = parseNumber("--base", v, UINT32_MAX); }},
  };
  return setters;
}

// "--name=value" or "--name value"; advances `i` past what it used.
std::pair<std::string, std::string> takeValue(const std::vector<std::string>& arguments, std::size_t& i) {
  const std::string& argument = arguments[i];
  const auto equals = argument.find('=');
  // With "=", the value is everything after the first "=" and may be empty, and `i` is not
  // advanced.
  if (equals != std::string::npos) return {argument.substr(0, equals), argument.substr(equals + 1)};
  // A value option given as the last argument has no value to take.
  if (i + 1 >= arguments.size()) throw OptionError(argument + ": не указано значение");
  // Takes the next argument whatever it is, even one that starts with --.
  return {argument, arguments[++i]};
}

void requireWholeRomRequest(const SimOptions& options, bool pagesGiven) {
  if (!options.makeRom) return;
  // makeRom can be set without a file only when --pages or --base came without --make-rom.
  if (options.makeRom->file.empty()) throw OptionError("--pages и --base имеют смысл только с --make-rom");
  // pagesGiven, rather than pages != 0, tells an explicit --pages 0 apart from a missing --pages.
  if (!pagesGiven) throw OptionError("--make-rom: укажите число страниц, --pages N");
}

// Matches whole arguments only, including ones that are values of other options.
bool hasFlag(const std::vector<std::string>& arguments, std::initializer_list<const char*> names) {
  for (const auto& argument : arguments) {
    for (const char* name : names) {
      if (argument == name) return true;
    }
  }
  return false;
}

}  // namespace

SimOptions parseSimOptions(const std::vector<std::string>& arguments) {
  SimOptions options;
  // The whole line is scanned first, so an unknown option alongside --help still prints the help.
  options.help = hasFlag(arguments, {"--help", "-h"});
  // Help takes precedence over version.
  options.version = !options.help && hasFlag(arguments, {"--version"});
  if (options.help || options.version) return options;
  bool pagesGiven = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--no-echo") {
      options.echo = false;
      continue;
    }
    if (argument == "--reset-after-load") {
      options.device.resetSettingsAfterLoad = true;
      continue;
    }
    // The name is the text before any "=", so --com=3 and --com 3 find the same setter.
    const std::string name = argument.substr(0, argument.find('='));
    const auto setter = valueOptions().find(name);
    // Unknown names fail at once, as do bare flags given a value, such as --no-echo=1.
    if (setter == valueOptions().end()) throw OptionError("неизвестный параметр \"" + argument + "\"");
    const auto [option, value] = takeValue(arguments, i);
    setter->second(options, value);
    // A repeated option overwrites the earlier value, except --fault and --program-status, which
    // add a rule each time.
    pagesGiven = pagesGiven || option == "--pages";
  }
  requireWholeRomRequest(options, pagesGiven);
  // Replugging only makes sense after an unplug.
  if (options.replugAfterSeconds && !options.unplugAfter) {
    throw OptionError("--replug-after имеет смысл только с --unplug-after");
  }
  return options;
}

}  // namespace vortaboot::sim
