// A device on a jig: answers until served, is taken off at the next poll,
// and the next one answers once the away time has passed.

#include "sim/jig_visits.h"

#include <gtest/gtest.h>

#include "protocol/boot_protocol.h"

namespace vortaboot::sim {
namespace {

using namespace std::chrono_literals;
constexpr std::uint8_t kIdentify = protocol::Identify;
constexpr std::uint8_t kRead = protocol::ReadBlock;

struct Step {
  std::uint8_t code;
  std::chrono::milliseconds at;
  bool taken;
};

TEST(JigVisits, AServedDeviceLeavesAtTheNextPollAndTheNextComesAfterTheAwayTime) {
  JigVisits visits(1s);
  const JigVisits::Clock::time_point start{};
  const Step steps[] = {
      {kIdentify, 0ms, true},                                 // a fresh device answers its polls
      {kIdentify, 300ms, true},   {kRead, 400ms, true},       // served
      {kRead, 500ms, true},       {kIdentify, 600ms, false},  // taken off as it is polled
      {kIdentify, 1500ms, false},                             // still away
      {kRead, 1590ms, false},     {kIdentify, 1600ms, true},  // the next one is on
      {kIdentify, 1900ms, true},                              // and stays until served
      {kRead, 2000ms, true},      {kIdentify, 2100ms, false},
  };
  for (const auto& step : steps) {
    EXPECT_EQ(visits.deviceTakes(step.code, start + step.at), step.taken) << step.at.count() << " ms";
  }
}

TEST(JigVisits, WithoutAnAwayTimeTheDeviceStaysInItsBootLoader) {
  JigVisits visits(std::nullopt);
  const JigVisits::Clock::time_point start{};
  EXPECT_TRUE(visits.deviceTakes(kRead, start));
  for (std::chrono::milliseconds at : {1ms, 10000ms, 100000ms}) EXPECT_TRUE(visits.deviceTakes(kIdentify, start + at));
}

}  // namespace
}  // namespace vortaboot::sim
