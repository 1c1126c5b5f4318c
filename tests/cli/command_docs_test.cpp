// Every command's options as the parser takes them, said the same way in
// --help, the manual page and the bash completion: an option that one of
// them forgets is an option the user never finds, or is offered in vain.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "cli/command_line.h"

namespace vortaboot::cli {
namespace {

using Options = std::set<std::string>;

std::string FileText(const std::string& relative) {
  std::ifstream in(std::string(VORTABOOT_SOURCE_DIR) + "/" + relative);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The long options named in `text`, with -q taken for --quiet; the manual
// page writes a dash as "\-".
Options OptionsIn(std::string text) {
  text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
  Options found;
  static const std::regex option(R"((^|[^a-z-])(--[a-z][a-z-]*|-q)\b)");
  for (std::sregex_iterator it(text.begin(), text.end(), option), end; it != end; ++it) {
    const std::string name = (*it)[2];
    found.insert(name == "-q" ? "--quiet" : name);
  }
  return found;
}

// The text from the line matching `start` to the first line matching `stop`.
std::string Between(const std::string& text, const std::regex& start, const std::regex& stop) {
  std::istringstream lines(text);
  std::string line, taken;
  bool inside = false;
  while (std::getline(lines, line)) {
    if (inside && std::regex_search(line, stop)) break;
    if (inside) taken += line + "\n";
    if (!inside && std::regex_search(line, start)) {
      inside = true;
      taken = line + "\n";
    }
  }
  return taken;
}

Options Parsed(const CommandSyntax& command) { return Options(command.options.begin(), command.options.end()); }

TEST(CommandDocs, HelpShowsEachCommandWithTheOptionsItTakes) {
  const std::string help = HelpText();
  for (const CommandSyntax& command : CommandSyntaxes()) {
    const std::string usage = Between(help, std::regex("^  vortaboot-cli " + command.name + "( |$)"), std::regex("."));
    ASSERT_FALSE(usage.empty()) << command.name << " has no usage line";
    EXPECT_EQ(OptionsIn(usage), Parsed(command)) << usage;
    EXPECT_EQ(usage.find(" FILE") != std::string::npos, command.takesFile) << usage;
  }
}

TEST(CommandDocs, HelpAndManualPageExplainEveryOption) {
  const std::string help = Between(HelpText(), std::regex("^Параметры:"), std::regex("^$"));
  const std::string manual =
      Between(FileText("data/man/vortaboot-cli.1"), std::regex(R"(^\.SH OPTIONS)"), std::regex(R"(^\.SH )"));
  Options everyOption;
  for (const CommandSyntax& command : CommandSyntaxes()) everyOption.merge(Parsed(command));
  for (const std::string& option : everyOption) {
    EXPECT_TRUE(OptionsIn(help).count(option)) << option << " is not explained in --help";
    EXPECT_TRUE(OptionsIn(manual).count(option)) << option << " is not explained in the manual page";
  }
}

TEST(CommandDocs, ManualPageSynopsisShowsEachCommandWithTheOptionsItTakes) {
  const std::string manual = FileText("data/man/vortaboot-cli.1");
  ASSERT_FALSE(manual.empty());
  for (const CommandSyntax& command : CommandSyntaxes()) {
    const std::string synopsis =
        Between(manual, std::regex(R"(^\.B vortaboot-cli )" + command.name + "$"), std::regex(R"(^\.br)"));
    ASSERT_FALSE(synopsis.empty()) << command.name << " is not in the synopsis";
    EXPECT_EQ(OptionsIn(synopsis), Parsed(command)) << synopsis;
  }
}

TEST(CommandDocs, BashCompletionOffersEachCommandAndTheOptionsItTakes) {
  const std::string completion = FileText("data/completion/vortaboot-cli");
  ASSERT_FALSE(completion.empty());
  std::smatch commands;
  ASSERT_TRUE(std::regex_search(completion, commands, std::regex(R"(compgen -W '([a-z -]+)')")));
  for (const CommandSyntax& command : CommandSyntaxes()) {
    EXPECT_NE((" " + commands[1].str() + " ").find(" " + command.name + " "), std::string::npos)
        << command.name << " is not offered";
    // The case branch of `options=` whose pattern names the command.
    Options offered;
    std::istringstream lines(completion);
    for (std::string line; std::getline(lines, line);) {
      std::smatch branch;
      if (!std::regex_search(line, branch, std::regex(R"(^\s*([a-z| -]+)\) options='([^']*)')"))) continue;
      const std::string patterns = " " + std::regex_replace(branch[1].str(), std::regex(R"(\s*\|\s*)"), " ") + " ";
      if (patterns.find(" " + command.name + " ") != std::string::npos) offered = OptionsIn(branch[2]);
    }
    EXPECT_EQ(offered, Parsed(command)) << command.name;
  }
}

}  // namespace
}  // namespace vortaboot::cli
