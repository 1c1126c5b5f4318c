// What the user is told of an adapter's latency timer, and when nothing.

#include "operations/latency_advice.h"

#include <gtest/gtest.h>

namespace vortaboot::operations {
namespace {

platform::PortAdapter ftdi(std::optional<int> latencyMs) {
  platform::PortAdapter adapter;
  adapter.kind = platform::PortKind::UsbSerial;
  adapter.vendorId = "0403";
  adapter.productId = "6001";
  adapter.latencyTimerMs = latencyMs;
  return adapter;
}

TEST(LatencyAdvice, OnlyATimerAboveTwoMillisecondsIsWorthTelling) {
  for (const auto& [latency, told] : std::vector<std::pair<std::optional<int>, bool>>{
           {16, true}, {3, true}, {255, true}, {2, false}, {1, false}, {std::nullopt, false}}) {
    EXPECT_EQ(LatencyAdvice(4, ftdi(latency)).has_value(), told) << latency.value_or(-1);
  }
}

TEST(LatencyAdvice, SaysWhereToSetItAndWhatTheTimerCosts) {
  const auto advice = LatencyAdvice(4, ftdi(16));
  ASSERT_TRUE(advice);
  for (const char* part :
       {"COM4: ", "(Latency Timer) 16 мс", "примерно в 1,5 раза медленнее",
        "Диспетчер устройств → COM4 → Port Settings → Advanced (Дополнительно) → Latency Timer = 1."}) {
    EXPECT_NE(advice->find(part), std::string::npos) << part << "\n" << *advice;
  }
}

// Each transaction waits the timer out about once, against some 28 ms of
// its own.
TEST(LatencyAdvice, TheCostGrowsWithTheTimer) {
  for (const auto& [latency, text] : std::vector<std::pair<int, const char*>>{
           {1, "1,0"}, {3, "1,1"}, {8, "1,2"}, {16, "1,5"}, {32, "2,1"}, {255, "9,8"}}) {
    EXPECT_EQ(LatencySlowdownText(latency), text) << latency;
  }
}

}  // namespace
}  // namespace vortaboot::operations
