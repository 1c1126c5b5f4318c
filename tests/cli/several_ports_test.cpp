// The command line each worker gets: every option the user gave reaches it.

#include "cli/several_ports.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/utf8_path.h"

namespace vortaboot::cli {
namespace {

using Words = std::vector<std::string>;

// The worker's arguments for `--port 1,2` plus `given`.
Words workerWords(Words given) {
  // Every case runs with `--port 1,2` and builds the line of the worker for port 2, whose settings
  // folder is DIR/settings-COM2.
  given.insert(given.end(), {"--port", "1,2"});
  return WorkerArguments(ParseCommandLine(given), 2, "DIR/settings-COM2");
}

// True only when `sequence` appears in `words` as one run of adjacent words, so both order and
// adjacency are checked.
bool holds(const Words& words, const Words& sequence) {
  return std::search(words.begin(), words.end(), sequence.begin(), sequence.end()) != words.end();
}

TEST(WorkerArguments, EachOptionGivenReachesTheWorker) {
  const struct {
    Words given;
    Words expected;  // in the worker's arguments, in this order
  } cases[] = {
      {{"write-settings", "a.pset", "--verify"}, {"--verify"}},
      {{"read-settings", "--line", "rs232"}, {"--line", "rs232"}},
      {{"read-settings", "--line=rs485-no-echo"}, {"--line", "rs485-no-echo"}},
      {{"read-settings"}, {"--line", "rs485"}},
      {{"load-firmware", "f.rom", "--wait", "2.5"}, {"--wait", "2.5"}},
      {{"read-settings", "--dir", "DIR"}, {"--dir", "DIR/settings-COM2"}},
      {{"upgrade", "f.rom", "--dir", "DIR"}, {"--dir", "DIR/settings-COM2"}},
      {{"read-settings", "--trace"}, {"--trace"}},
      {{"read-settings", "-q"}, {"--quiet"}},
      {{"read-settings", "--quiet"}, {"--quiet"}},
      {{"read-settings"}, {"read-settings", "--port", "2", "--json"}},
  };
  // "--line=rs485-no-echo" must reach the worker as two words, and the default line rs485 is
  // passed even when none was given.
  for (const auto& test : cases) {
    const Words words = workerWords(test.given);
    EXPECT_TRUE(holds(words, test.expected)) << test.given[0] << " " << test.expected[0];
    // The worker's own parse takes it as the parent meant it.
    const CommandLine worker = ParseCommandLine(words);
    EXPECT_EQ(worker.port, 2);
    EXPECT_TRUE(worker.json);
  }
}

TEST(WorkerArguments, OptionsNotGivenAreNotPassed) {
  const struct {
    Words given;
    const char* absent;
  } cases[] = {
      {{"write-settings", "a.pset"}, "--verify"},
      {{"upgrade", "f.rom"}, "--verify"},  // upgrade always checks; its worker needs no option for that
      {{"read-settings"}, "--trace"},
      {{"read-settings"}, "--quiet"},
      {{"read-settings"}, "--wait"},
      {{"load-firmware", "f.rom"}, "--dir"},
  };
  for (const auto& test : cases) {
    const Words words = workerWords(test.given);
    // std::count matches whole words only, so the option must be absent as a word of its own.
    EXPECT_EQ(std::count(words.begin(), words.end(), test.absent), 0) << test.given[0] << " " << test.absent;
  }
}

TEST(WorkerArguments, TheParsedWorkerLineMatchesTheParentsOptions) {
  const CommandLine parent = ParseCommandLine(
      {"write-settings", "a.pset", "--port", "1,2", "--verify", "--line", "rs232", "--wait", "0.1", "--trace", "-q"});
  // The parent's line is parsed, turned into a worker line for port 1, and parsed again.
  const CommandLine worker = ParseCommandLine(WorkerArguments(parent, 1, "."));
  EXPECT_TRUE(worker.verify);
  EXPECT_EQ(worker.portType, parent.portType);
  ASSERT_TRUE(worker.waitSeconds);
  // Exact equality with 0.1 shows the wait reaches the worker with every digit as the user gave
  // it.
  EXPECT_EQ(*worker.waitSeconds, 0.1) << "every digit of the wait reaches the worker";
  EXPECT_TRUE(worker.trace);
  EXPECT_TRUE(worker.quiet);
  EXPECT_EQ(worker.file, parent.file);
}

// Workers take their arguments as UTF-8 on every system; Windows' narrow
// code page would turn these names into question marks.
TEST(WorkerArguments, CyrillicNamesReachTheWorkerAsTheyWereGiven) {
  // The settings folder is built from UTF-8 text and must come back as the same UTF-8 words.
  const Words words = WorkerArguments(ParseCommandLine({"upgrade", "прошивка 2.rom", "--port", "1,2"}), 2,
                                      platform::PathFromUtf8("Папка настроек/settings-COM2"));
  EXPECT_TRUE(holds(words, {"--dir", "Папка настроек/settings-COM2"}));
  EXPECT_TRUE(holds(words, {"--", "прошивка 2.rom"}));
}

TEST(WorkerArguments, AFileNamedLikeAnOptionStaysAFile) {
  for (const char* verb : {"load-firmware", "write-settings", "upgrade"}) {
    const CommandLine parent = ParseCommandLine({verb, "--port", "1,2", "--", "-fw.rom"});
    const Words words = WorkerArguments(parent, 1, ".");
    EXPECT_TRUE(holds(words, {"--", "-fw.rom"})) << verb;
    // The file is the last word, after "--", so the worker's parse cannot take it as an option.
    EXPECT_EQ(words.back(), "-fw.rom") << verb << ": nothing after the file";
    EXPECT_EQ(ParseCommandLine(words).file, "-fw.rom") << verb;
  }
}

}  // namespace
}  // namespace vortaboot::cli
