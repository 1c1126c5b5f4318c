/*
 * Converts a JobRecord to and from the journal's JSON object. Every text written goes through
 * Utf8WithEscapes, so the JSON holds valid UTF-8; the port device and the file name, which may
 * hold any bytes, also get a lowercase hex copy under their key plus "_hex", which reading
 * prefers. A missing or mistyped field does not stop a read: each lookup falls back to a default
 * or nullopt, and a section that is not an object reads as empty.
 */
#include "operations/job_record.h"

#include "operations/escaped_text.h"

namespace vortaboot::operations {
namespace {

using nlohmann::json;

// Lowercase here, unlike the upper-case \xHH escapes; BytesOfHex reads either case.
std::string HexOf(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    hex += {kHex[byte >> 4], kHex[byte & 0x0F]};
  }
  return hex;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> BytesOfHex(const std::string& hex) {
  // An odd length or any non-hex character rejects the whole string, and nameAt then uses the
  // escaped text.
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = HexDigit(hex[i]), low = HexDigit(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // For example, "c3" gives 12 * 16 + 3 = 195, the byte 0xC3.
    bytes += static_cast<char>(high * 16 + low);
  }
  return bytes;
}

// A name that is not valid UTF-8 (a file name, a device path) is kept
// readable in `key`, escaped, and exactly in `key`_hex.
void putName(json& object, const std::string& key, const std::string& name) {
  object[key] = Utf8WithEscapes(name);
  // Valid UTF-8 comes out of Utf8WithEscapes unchanged, so the hex copy is written only for
  // invalid names.
  if (!IsValidUtf8(name)) object[key + "_hex"] = HexOf(name);
}

template <typename T>
json orNull(const std::optional<T>& value) {
  // An empty optional becomes JSON null, so the key is written either way.
  return value ? json(*value) : json(nullptr);
}

template <typename T>
std::optional<T> optionalAt(const json& object, const char* key) {
  if (!object.is_object() || !object.contains(key)) return std::nullopt;
  const json& value = object.at(key);
  // Each branch checks the JSON kind before get<T>, so a field of the wrong kind reads as absent:
  // an integer type refuses 1.5, while double takes any number.
  if constexpr (std::is_same_v<T, std::string>) {
    if (!value.is_string()) return std::nullopt;
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!value.is_boolean()) return std::nullopt;
  } else if constexpr (std::is_floating_point_v<T>) {
    if (!value.is_number()) return std::nullopt;
  } else {
    if (!value.is_number_integer()) return std::nullopt;
  }
  return value.get<T>();
}

template <typename T>
T valueAt(const json& object, const char* key, T otherwise = {}) {
  return optionalAt<T>(object, key).value_or(otherwise);
}

const json& member(const json& object, const char* key) {
  // A static empty object, so a missing section can be returned by reference and every lookup in
  // it falls back.
  static const json kNothing = json::object();
  return object.is_object() && object.contains(key) ? object.at(key) : kNothing;
}

std::string nameAt(const json& object, const std::string& key) {
  // The hex copy wins when it decodes, since escaped text cannot be turned back into the exact
  // bytes; a copy that does not decode falls back to the escaped text.
  if (const auto hex = optionalAt<std::string>(object, (key + "_hex").c_str())) {
    if (auto bytes = BytesOfHex(*hex)) return *bytes;
  }
  return valueAt<std::string>(object, key.c_str());
}

}  // namespace

std::string OutcomeWord(const JobRecord& record) {
  // An outcome read back as Unknown keeps the word it was read with, so writing the record again
  // does not turn that word into "".
  return record.outcome == JobOutcome::Unknown ? record.unknownOutcome : OutcomeName(record.outcome);
}

json ToJson(const JobRecord& r) {
  json port = json::object();
  port["com"] = orNull(r.comNumber);
  putName(port, "device", r.portDevice);
  port["usb_id"] = Utf8WithEscapes(r.adapterUsbId);
  port["usb_serial"] = Utf8WithEscapes(r.adapterSerial);
  port["usb_path"] = Utf8WithEscapes(r.adapterUsbPath);
  // latency_ms is written only when known, unlike com, which is written as null when absent.
  if (r.adapterLatencyMs) port["latency_ms"] = *r.adapterLatencyMs;
  // Only where it happened: the records of every other job stay as they were.
  if (r.adapterLost) port["disconnected"] = true;
  json file = json::object();
  putName(file, "name", r.fileName);
  file["size"] = orNull(r.fileSize);
  file["sha256"] = Utf8WithEscapes(r.fileSha256);
  return json{
      {"time", Utf8WithEscapes(r.time)},
      {"program_version", Utf8WithEscapes(r.programVersion)},
      {"job", Utf8WithEscapes(r.job)},
      {"port", port},
      {"device", {{"type", orNull(r.deviceType)}, {"version", orNull(r.deviceVersion)}}},
      {"file", file},
      {"progress", {{"unit", Utf8WithEscapes(r.unit)}, {"done", r.done}, {"total", r.total}}},
      {"duration_s", r.durationSeconds},
      {"outcome", Utf8WithEscapes(OutcomeWord(r))},
      {"message", Utf8WithEscapes(r.message)},
      {"exit_status", orNull(r.exitStatus)},
      {"schema", kJobRecordSchema},
  };
}

JobRecord JobRecordFromJson(const json& j) {
  // The word is read once; unknownOutcome below stays empty for any word ParseOutcome knows.
  const std::string outcome = valueAt<std::string>(j, "outcome");
  const json& port = member(j, "port");
  const json& device = member(j, "device");
  const json& file = member(j, "file");
  const json& progress = member(j, "progress");
  // Designated initializers must follow JobRecord's declaration order, so a field added there must
  // be placed to match here.
  return JobRecord{
      .time = valueAt<std::string>(j, "time"),
      .programVersion = valueAt<std::string>(j, "program_version"),
      .job = valueAt<std::string>(j, "job"),
      .comNumber = optionalAt<int>(port, "com"),
      .portDevice = nameAt(port, "device"),
      .adapterUsbId = valueAt<std::string>(port, "usb_id"),
      .adapterSerial = valueAt<std::string>(port, "usb_serial"),
      .adapterUsbPath = valueAt<std::string>(port, "usb_path"),
      .adapterLatencyMs = optionalAt<int>(port, "latency_ms"),
      .adapterLost = valueAt<bool>(port, "disconnected"),
      .deviceType = optionalAt<int>(device, "type"),
      .deviceVersion = optionalAt<int>(device, "version"),
      .fileName = nameAt(file, "name"),
      .fileSize = optionalAt<std::uint64_t>(file, "size"),
      .fileSha256 = valueAt<std::string>(file, "sha256"),
      .unit = valueAt<std::string>(progress, "unit"),
      .done = valueAt<long>(progress, "done"),
      .total = valueAt<long>(progress, "total"),
      .durationSeconds = valueAt<double>(j, "duration_s"),
      .outcome = ParseOutcome(outcome),
      .unknownOutcome = ParseOutcome(outcome) == JobOutcome::Unknown ? outcome : "",
      .message = valueAt<std::string>(j, "message"),
      .exitStatus = optionalAt<int>(j, "exit_status"),
  };
}

}  // namespace vortaboot::operations
