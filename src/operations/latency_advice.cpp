#include "operations/latency_advice.h"

#include <cmath>

namespace vortaboot::operations {
namespace {

// What one transaction of a settings read takes on the wire at 19200 baud
// (128 of them in 3.6 s). Each waits for the timer once on average: half of
// it on the echo, half on the reply, since the timer runs free of the line.
constexpr double kTransactionMs = 28;

}  // namespace

std::string LatencySlowdownText(int latencyMs) {
  const double factor = (kTransactionMs + latencyMs) / (kTransactionMs + 1);
  const long tenths = std::lround(factor * 10);
  return std::to_string(tenths / 10) + "," + std::to_string(tenths % 10);
}

std::optional<std::string> LatencyAdvice(int comNumber, const platform::PortAdapter& adapter) {
  if (!adapter.latencyTimerMs || *adapter.latencyTimerMs <= kLatencyWorthTellingMs) return std::nullopt;
  const std::string port = "COM" + std::to_string(comNumber);
  const int latency = *adapter.latencyTimerMs;
  return port + ": у адаптера FTDI задержка приёма (Latency Timer) " + std::to_string(latency) +
         " мс, поэтому обмен с устройством идёт примерно в " + LatencySlowdownText(latency) +
         " раза медленнее, чем при 1 мс. Чтобы ускорить: Диспетчер устройств → " + port +
         " → Port Settings → Advanced (Дополнительно) → Latency Timer = 1.";
}

}  // namespace vortaboot::operations
