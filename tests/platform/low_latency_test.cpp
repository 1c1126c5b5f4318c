// The low-latency request and its undoing, as calls on a driver that keeps
// flags, one that keeps none (a pseudo-terminal), one that refuses, and one
// that has the flag set already.

#include "platform/posix/low_latency.h"

#include <gtest/gtest.h>

#include <vector>

namespace vortaboot::platform {
namespace {

constexpr int kOtherFlag = 0x4;  // a flag of the driver's own, which stays as it is

class FakeDriver : public SerialFlags {
 public:
  FakeDriver(std::optional<int> flags, bool refuses) : flags_(flags), refuses_(refuses) {}
  std::optional<int> read() override { return flags_; }
  bool write(int flags) override {
    writes.push_back(flags);
    if (refuses_ || !flags_) return false;
    flags_ = flags;
    return true;
  }
  std::optional<int> flags() const { return flags_; }
  std::vector<int> writes;

 private:
  std::optional<int> flags_;
  bool refuses_;
};

TEST(LowLatency, IsAskedForAndPutBackOnlyWhereItChangedSomething) {
  ASSERT_NE(kLowLatencyFlag, 0) << "a system without the request";
  struct Case {
    const char* driver;
    std::optional<int> flags;
    bool refuses;
    std::optional<int> restoreTo;  // what the request returns
    std::optional<int> whileOpen;  // the flags while the port is open
  };
  for (const Case& c : {
           Case{"ftdi_sio", kOtherFlag, false, kOtherFlag, kOtherFlag | kLowLatencyFlag},
           Case{"already low", kOtherFlag | kLowLatencyFlag, false, std::nullopt, kOtherFlag | kLowLatencyFlag},
           Case{"pseudo-terminal", std::nullopt, false, std::nullopt, std::nullopt},
           Case{"refused", kOtherFlag, true, std::nullopt, kOtherFlag},
       }) {
    FakeDriver driver(c.flags, c.refuses);
    EXPECT_EQ(AskForLowLatency(driver), c.restoreTo) << c.driver;
    EXPECT_EQ(driver.flags(), c.whileOpen) << c.driver;
    if (c.restoreTo) {
      PutBackLowLatency(driver, *c.restoreTo);
      EXPECT_EQ(driver.flags(), c.flags) << c.driver;
    }
  }
}

TEST(LowLatency, PuttingBackKeepsFlagsChangedWhileOpenAndWritesNothingNeedless) {
  FakeDriver driver(kOtherFlag, false);
  const auto before = AskForLowLatency(driver);
  ASSERT_TRUE(before);
  driver.write(kLowLatencyFlag);  // someone else cleared the other flag meanwhile
  PutBackLowLatency(driver, *before);
  EXPECT_EQ(driver.flags(), 0);

  FakeDriver unchanged(kOtherFlag, false);
  PutBackLowLatency(unchanged, kOtherFlag);
  EXPECT_TRUE(unchanged.writes.empty());
}

}  // namespace
}  // namespace vortaboot::platform
