/*
 * These tests feed argument lists to ParseCommandLine and look at the options or the error text it
 * returns. An accepted line must leave the error empty, which is checked before the options are
 * read. The last test holds a table of rejected lines, and several of its rows mark the far side
 * of a limit that an earlier test accepts.
 */
#include "tools/vexascan/command_line.h"

#include <gtest/gtest.h>

namespace vexa::vexascan {
namespace {

ParsedCommandLine Parse(std::vector<std::string> args) { return ParseCommandLine(args); }

TEST(CommandLine, ScanTakesOptionsAnywhereAndPathsInOrder) {
  // Options stand before, between and after the paths, and --lib appears in both its forms. After
  // "--" everything is a path, so -strange-name is not taken for an option.
  const ParsedCommandLine p =
      Parse({"scan", "C:\\a", "-r", "--lib", "x.lib", "--infected", "--lib=y.lib", "--profile", "flagged",
             "--json", "-q", "--", "-strange-name", "C:\\b"});
  ASSERT_EQ(p.error, "");
  const Options& o = p.options;
  EXPECT_EQ(o.command, Command::Scan);
  EXPECT_TRUE(o.recursive && o.infected_only && o.json && o.quiet);
  EXPECT_EQ(o.libraries, (std::vector<std::string>{"x.lib", "y.lib"}));
  EXPECT_EQ(o.profile, ProfileChoice::Flagged);
  EXPECT_EQ(o.paths, (std::vector<std::string>{"C:\\a", "-strange-name", "C:\\b"}));
}

TEST(CommandLine, ShowAsNamesThePathAfterItAndJobsCount) {
  // A shown name waits for the next path or library, whatever options lie between: "a b" skips
  // over -j 4 and lands on Z:\tmp\a b, while the second one lands on the library. The = form lets
  // a name begin with a dash.
  const ParsedCommandLine p = Parse({"scan", "--show-as", "a b", "-j", "4", "Z:\\tmp\\a b", "C:\\w", "--show-as",
                                     "x.lib", "--lib", "Z:\\tmp\\x.lib", "--lang", "en_US.UTF-8", "--show-as=-r",
                                     "Z:\\tmp\\-r"});
  ASSERT_EQ(p.error, "");
  const Options& o = p.options;
  EXPECT_EQ(o.jobs, 4);
  EXPECT_EQ(o.paths, (std::vector<std::string>{"Z:\\tmp\\a b", "C:\\w", "Z:\\tmp\\-r"}));
  // This list runs parallel to paths, so C:\w, which was given no name, still holds an empty
  // entry.
  EXPECT_EQ(o.shown_paths, (std::vector<std::string>{"a b", "", "-r"}));
  EXPECT_EQ(o.libraries, (std::vector<std::string>{"Z:\\tmp\\x.lib"}));
  EXPECT_EQ(o.shown_libraries, (std::vector<std::string>{"x.lib"}));
  EXPECT_EQ(o.language, "en_US.UTF-8");
  // Zero can stand for "not given" because an explicit -j 0 is rejected, as the table below shows.
  EXPECT_EQ(Parse({"scan", "C:\\"}).options.jobs, 0) << "no -j: one per processor";

  const ParsedCommandLine w = Parse({"worker", "--lib", "C:\\x.lib", "--profile", "flagged"});
  ASSERT_EQ(w.error, "");
  EXPECT_EQ(w.options.command, Command::Worker);
  EXPECT_EQ(w.options.libraries, (std::vector<std::string>{"C:\\x.lib"}));
}

TEST(CommandLine, CheckTakesOneModeFromOneToFour) {
  for (int mode = 1; mode <= 4; ++mode) {
    const ParsedCommandLine p = Parse({"check", std::to_string(mode), "--profile=full"});
    ASSERT_EQ(p.error, "") << mode;
    EXPECT_EQ(p.options.command, Command::Check);
    EXPECT_EQ(p.options.mode, mode);
    EXPECT_EQ(p.options.profile, ProfileChoice::Full);
  }
}

TEST(CommandLine, HelpWinsAndVersionStandsAlone) {
  // The unknown option alone would be an error, yet a later -h still turns the command into Help.
  EXPECT_EQ(Parse({"scan", "--bogus", "-h"}).options.command, Command::Help);
  EXPECT_EQ(Parse({"--help"}).options.command, Command::Help);
  const ParsedCommandLine v = Parse({"--version"});
  EXPECT_EQ(v.error, "");
  EXPECT_EQ(v.options.command, Command::Version);
}

TEST(CommandLine, RejectsWhatItCannotObey) {
  // Each row needs only a fragment of the message, so the rest can be reworded freely. Some rows
  // pin down which complaint comes out: "-rq" is one unknown option, not -r and -q together; "-1"
  // after -j is read as its value and fails the range; "12" is refused although its first digit is
  // a valid mode.
  const struct {
    std::vector<std::string> args;
    const char* error_part;
  } cases[] = {
      {{}, "no command"},
      {{"sweep", "C:\\"}, "unknown command 'sweep'"},
      {{"scan"}, "at least one"},
      {{"scan", "--bogus", "C:\\"}, "unknown option '--bogus'"},
      {{"scan", "-x", "C:\\"}, "unknown option '-x'"},
      {{"scan", "-rq", "C:\\"}, "unknown option '-rq'"},
      {{"scan", "C:\\", "--lib"}, "needs a value"},
      {{"scan", "C:\\", "--lib="}, "needs a file name"},
      {{"scan", "C:\\", "--profile", "fast"}, "'full' or 'flagged'"},
      {{"scan", "C:\\", "--json=yes"}, "takes no value"},
      {{"check"}, "one MODE"},
      {{"check", "0"}, "one MODE"},
      {{"check", "5"}, "one MODE"},
      {{"check", "12"}, "one MODE"},
      {{"check", "1", "2"}, "one MODE"},
      {{"check", "2", "-r"}, "does not apply to 'check'"},
      {{"info", "--profile", "full"}, "does not apply to 'info'"},
      {{"info", "extra"}, "no operands"},
      {{"--version", "scan"}, "no arguments"},
      {{"scan", "-j", "0", "C:\\"}, "from 1 to 64"},
      {{"scan", "-j", "65", "C:\\"}, "from 1 to 64"},
      {{"scan", "-j", "x", "C:\\"}, "from 1 to 64"},
      {{"scan", "-j", "-1", "C:\\"}, "from 1 to 64"},
      {{"check", "-j", "2", "1"}, "does not apply to 'check'"},
      {{"scan", "C:\\", "--show-as", "x"}, "needs a path after it"},
      {{"scan", "--show-as", "x", "--show-as", "y", "C:\\"}, "followed by another --show-as"},
      {{"scan", "--show-as=", "C:\\"}, "needs a name"},
      {{"worker", "C:\\"}, "no operands"},
      {{"worker", "--json"}, "does not apply to 'worker'"},
  };
  for (const auto& c : cases) {
    const ParsedCommandLine p = Parse(c.args);
    SCOPED_TRACE(testing::PrintToString(c.args));
    // An accepted line fails here too, since no fragment is found in an empty error. EXPECT lets
    // the remaining rows run.
    EXPECT_NE(p.error.find(c.error_part), std::string::npos) << p.error;
  }
}

}  // namespace
}  // namespace vexa::vexascan
