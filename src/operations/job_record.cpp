#include "operations/job_record.h"

namespace vortaboot::operations {
namespace {

using nlohmann::json;

template <typename T>
json orNull(const std::optional<T>& value) {
  return value ? json(*value) : json(nullptr);
}

template <typename T>
std::optional<T> optionalAt(const json& object, const char* key) {
  if (!object.is_object() || !object.contains(key)) return std::nullopt;
  const json& value = object.at(key);
  if constexpr (std::is_same_v<T, std::string>) {
    if (!value.is_string()) return std::nullopt;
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
  static const json kNothing = json::object();
  return object.is_object() && object.contains(key) ? object.at(key) : kNothing;
}

}  // namespace

json ToJson(const JobRecord& r) {
  return json{
      {"time", r.time},
      {"program_version", r.programVersion},
      {"job", r.job},
      {"port",
       {{"com", orNull(r.comNumber)},
        {"device", r.portDevice},
        {"usb_id", r.adapterUsbId},
        {"usb_serial", r.adapterSerial},
        {"usb_path", r.adapterUsbPath}}},
      {"device", {{"type", orNull(r.deviceType)}, {"version", orNull(r.deviceVersion)}}},
      {"file", {{"name", r.fileName}, {"size", orNull(r.fileSize)}, {"sha256", r.fileSha256}}},
      {"progress", {{"unit", r.unit}, {"done", r.done}, {"total", r.total}}},
      {"duration_s", r.durationSeconds},
      {"outcome", r.outcome},
      {"message", r.message},
      {"exit_status", orNull(r.exitStatus)},
  };
}

JobRecord JobRecordFromJson(const json& j) {
  const json& port = member(j, "port");
  const json& device = member(j, "device");
  const json& file = member(j, "file");
  const json& progress = member(j, "progress");
  return JobRecord{
      .time = valueAt<std::string>(j, "time"),
      .programVersion = valueAt<std::string>(j, "program_version"),
      .job = valueAt<std::string>(j, "job"),
      .comNumber = optionalAt<int>(port, "com"),
      .portDevice = valueAt<std::string>(port, "device"),
      .adapterUsbId = valueAt<std::string>(port, "usb_id"),
      .adapterSerial = valueAt<std::string>(port, "usb_serial"),
      .adapterUsbPath = valueAt<std::string>(port, "usb_path"),
      .deviceType = optionalAt<int>(device, "type"),
      .deviceVersion = optionalAt<int>(device, "version"),
      .fileName = valueAt<std::string>(file, "name"),
      .fileSize = optionalAt<std::uint64_t>(file, "size"),
      .fileSha256 = valueAt<std::string>(file, "sha256"),
      .unit = valueAt<std::string>(progress, "unit"),
      .done = valueAt<long>(progress, "done"),
      .total = valueAt<long>(progress, "total"),
      .durationSeconds = valueAt<double>(j, "duration_s"),
      .outcome = valueAt<std::string>(j, "outcome"),
      .message = valueAt<std::string>(j, "message"),
      .exitStatus = optionalAt<int>(j, "exit_status"),
  };
}

}  // namespace vortaboot::operations
