/*
 * Builds one-line JSON objects with nlohmann::json for the station's event stream and its closing
 * totals. Every object carries schema, time and event. Slot events add the slot name and a port,
 * which is null while it is 0. Only passed and failed events add the job time, the worker's record
 * and the slot's running counts.
 */
#include "cli/station_json.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace vortaboot::cli {
namespace {

using nlohmann::json;

const char* eventName(SlotEventKind kind) {
  switch (kind) {
    case SlotEventKind::Waiting:
      return "waiting";
    case SlotEventKind::Working:
      return "working";
    case SlotEventKind::Passed:
      return "passed";
    case SlotEventKind::Failed:
      return "failed";
    case SlotEventKind::TakenOff:
      return "taken-off";
    case SlotEventKind::Removed:
      return "removed";
    case SlotEventKind::Stopped:
      return "stopped";
    // Progress has no name; EventJson returns before it could reach this.
    default:
      return "";
  }
}

// Rounds to whole milliseconds, e.g. 1.23456 s gives 1.235.
double milliseconds(double seconds) { return std::round(seconds * 1000) / 1000; }

json counts(int passed, int failed, double serving) {
  json object{{"passed", passed}, {"failed", failed}};
  const int served = passed + failed;
  // The mean over served devices is null when none were served, e.g. 3 passed and 1 failed over 10
  // s gives 2.5.
  object["seconds_per_device"] = served ? json(milliseconds(serving / served)) : json(nullptr);
  return object;
}

// Indent -1 gives compact output with no line breaks, and the replace handler substitutes invalid
// UTF-8 instead of throwing.
std::string line(const json& object) { return object.dump(-1, ' ', false, json::error_handler_t::replace); }

}  // namespace

std::string EventJson(const SlotRow& row, const SlotEvent& event, const std::string& time) {
  if (event.kind == SlotEventKind::Progress) return "";
  json object{{"schema", kStationEventSchema}, {"time", time}, {"event", eventName(event.kind)}, {"slot", row.name}};
  object["port"] = row.port ? json(row.port) : json(nullptr);
  if (event.kind == SlotEventKind::Working && row.device) {
    object["device"] = {{"type", row.device->type}, {"version", row.device->version}};
  }
  if (!event.message.empty()) object["message"] = event.message;
  if (event.kind == SlotEventKind::Passed || event.kind == SlotEventKind::Failed) {
    object["seconds"] = milliseconds(event.seconds);
    // Parsed without exceptions, so a record that is not valid JSON, or not an object, becomes
    // null instead of failing the event.
    const json record = json::parse(event.record, nullptr, false);
    object["record"] = record.is_object() ? record : json(nullptr);
    // These counts already include this event, because the board applies the row change before
    // showing it.
    object["passed"] = row.passed;
    object["failed"] = row.failed;
  }
  return line(object);
}

std::string TotalsJson(const std::vector<SlotRow>& rows, const std::string& time) {
  json slots = json::array();
  int passed = 0;
  int failed = 0;
  double serving = 0;
  for (const auto& row : rows) {
    // Each slot's figures are computed like the overall ones, then summed into passed, failed and
    // serving for "all".
    json slot = counts(row.passed, row.failed, row.secondsServing);
    slot["slot"] = row.name;
    slots.push_back(slot);
    passed += row.passed;
    failed += row.failed;
    serving += row.secondsServing;
  }
  json object{{"schema", kStationEventSchema}, {"time", time}, {"event", "totals"}, {"slots", slots}};
  object["all"] = counts(passed, failed, serving);
  return line(object);
}

}  // namespace vortaboot::cli
