/*
 * Feeds argument lists to ParseCommandLine and compares the result with what the list should give:
 * the options of an accepted line, or a fragment of the error text of a refused one. An accepted
 * line leaves the error empty, so most tests assert that before they look at the options. The
 * lists are plain data, so the file names in them need not exist. One further test holds the usage
 * text and the option table against each other, in both directions.
 */
#include "tools/vexascan/command_line.h"

#include <gtest/gtest.h>

#include <cctype>

namespace vexa::vexascan {
namespace {

// The list begins with the command word; no program name stands in front of it. Taking the vector
// by value lets a test write the arguments as a braced list.
ParsedCommandLine Parse(std::vector<std::string> args) { return ParseCommandLine(args); }

// Both spellings of a value are mixed on purpose: "--lib x.lib" uses up the next argument,
// "--lib=y.lib" does not, and the two add up in order. After "--" the leading dash of
// "-strange-name" no longer makes it an option.
TEST(CommandLine, ScanTakesOptionsAnywhereAndPathsInOrder) {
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

// A --show-as name waits for the next path or --lib file. Here "a b" goes to the first path,
// "x.lib" to the library, and "-r", given with "=", to the last path.
TEST(CommandLine, ShowAsNamesThePathAfterItAndJobsCount) {
  const ParsedCommandLine p = Parse({"scan", "--show-as", "a b", "-j", "4", "Z:\\tmp\\a b", "C:\\w", "--show-as",
                                     "x.lib", "--lib", "Z:\\tmp\\x.lib", "--lang", "en_US.UTF-8", "--show-as=-r",
                                     "Z:\\tmp\\-r"});
  ASSERT_EQ(p.error, "");
  const Options& o = p.options;
  EXPECT_EQ(o.jobs, 4);
  EXPECT_EQ(o.paths, (std::vector<std::string>{"Z:\\tmp\\a b", "C:\\w", "Z:\\tmp\\-r"}));
  // Runs parallel to paths, index by index: C:\w had no --show-as before it and holds an empty
  // string, so the third name is not shifted onto it.
  EXPECT_EQ(o.shown_paths, (std::vector<std::string>{"a b", "", "-r"}));
  EXPECT_EQ(o.libraries, (std::vector<std::string>{"Z:\\tmp\\x.lib"}));
  EXPECT_EQ(o.shown_libraries, (std::vector<std::string>{"x.lib"}));
  EXPECT_EQ(o.language, "en_US.UTF-8");
  EXPECT_EQ(Parse({"scan", "C:\\"}).options.jobs, 0) << "no -j: one per processor";

  const ParsedCommandLine w = Parse({"worker", "--lib", "C:\\x.lib", "--profile", "flagged"});
  ASSERT_EQ(w.error, "");
  EXPECT_EQ(w.options.command, Command::Worker);
  EXPECT_EQ(w.options.libraries, (std::vector<std::string>{"C:\\x.lib"}));
}

// The accepted range from the inside; its neighbours 0 and 5 are among the refused lines of
// RejectsWhatItCannotObey.
TEST(CommandLine, CheckTakesOneModeFromOneToFour) {
  for (int mode = 1; mode <= 4; ++mode) {
    const ParsedCommandLine p = Parse({"check", std::to_string(mode), "--profile=full"});
    ASSERT_EQ(p.error, "") << mode;
    EXPECT_EQ(p.options.command, Command::Check);
    EXPECT_EQ(p.options.mode, mode);
    EXPECT_EQ(p.options.profile, ProfileChoice::Full);
  }
}

// Help is chosen even where the rest of the line would be refused: "--bogus" is unknown, and that
// scan has no path either. It also counts inside a cluster, as in "-rh".
TEST(CommandLine, HelpWinsAndVersionStandsAlone) {
  EXPECT_EQ(Parse({"scan", "--bogus", "-h"}).options.command, Command::Help);
  EXPECT_EQ(Parse({"scan", "-rh", "C:\\"}).options.command, Command::Help);
  EXPECT_EQ(Parse({"undo", "--help"}).options.command, Command::Help);
  EXPECT_EQ(Parse({"--help"}).options.command, Command::Help);
  const ParsedCommandLine v = Parse({"--version"});
  EXPECT_EQ(v.error, "");
  EXPECT_EQ(v.options.command, Command::Version);
}

// A file may be named like an option: after "--" it is a path, and so is
// whatever an option takes as its value. Taken for an option, "-h" would
// print the usage and exit 0 with nothing scanned.
TEST(CommandLine, OptionLikeNamesAfterDashDashAndInValuesAreNoOptions) {
  // Only the first "--" ends the options; the second one is a path like its neighbours.
  const ParsedCommandLine p = Parse({"scan", "-r", "--", "-h", "--help", "--action=delete", "--", "evil.com"});
  ASSERT_EQ(p.error, "");
  EXPECT_EQ(p.options.command, Command::Scan);
  // The path "--action=delete" must not switch on a repair: read as an option it would have files
  // deleted that were only to be scanned.
  EXPECT_EQ(p.options.action, FileAction::None);
  EXPECT_FALSE(p.options.repair);
  EXPECT_EQ(p.options.paths, (std::vector<std::string>{"-h", "--help", "--action=delete", "--", "evil.com"}));

  // An option that needs a value takes the next argument whatever it looks like, so "-h", "--help"
  // and the first "--action=delete" are values here. The last pair is a real option, which shows
  // that parsing goes on normally after them.
  const ParsedCommandLine v = Parse({"scan", "--lib", "-h", "--journal", "--help", "--show-as", "--action=delete",
                                     "Z:\\t\\--action=delete", "--action", "rename"});
  ASSERT_EQ(v.error, "");
  EXPECT_EQ(v.options.command, Command::Scan);
  EXPECT_EQ(v.options.libraries, (std::vector<std::string>{"-h"}));
  EXPECT_EQ(v.options.journal, "--help");
  EXPECT_EQ(v.options.shown_paths, (std::vector<std::string>{"--action=delete"}));
  EXPECT_EQ(v.options.action, FileAction::Rename);
  const ParsedCommandLine j = Parse({"scan", "-j", "-h", "C:\\"});
  EXPECT_EQ(j.options.command, Command::Scan);
  EXPECT_NE(j.error.find("not '-h'"), std::string::npos) << "-h is the (bad) value of -j: " << j.error;
  EXPECT_EQ(Parse({"undo", "--journal=-h"}).options.journal, "-h");
}

// In a cluster, a letter that takes a value takes the rest of the cluster, or the next argument if
// nothing is left. So "-qrj12" is quiet, recursive and 12 jobs, and the "4" after "-i" is a path,
// while in "-rj 4" it is the job count.
TEST(CommandLine, ShortOptionsCombine) {
  const struct {
    std::vector<std::string> args;
    bool recursive, infected, quiet;
    int jobs;
    std::vector<std::string> paths;
  } cases[] = {
      {{"scan", "-ri", "C:\\"}, true, true, false, 0, {"C:\\"}},
      {{"scan", "-j4", "C:\\"}, false, false, false, 4, {"C:\\"}},
      {{"scan", "-rj", "4", "C:\\"}, true, false, false, 4, {"C:\\"}},
      {{"scan", "-qrj12", "-i", "4"}, true, true, true, 12, {"4"}},
      {{"scan", "-r", "-", "-j", "2"}, true, false, false, 2, {"-"}},  // "-": standard input
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const ParsedCommandLine p = Parse(c.args);
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.options.recursive, c.recursive);
    EXPECT_EQ(p.options.infected_only, c.infected);
    EXPECT_EQ(p.options.quiet, c.quiet);
    EXPECT_EQ(p.options.jobs, c.jobs);
    EXPECT_EQ(p.options.paths, c.paths);
  }
}

// The usage text lists every option of the table, with its short form, and
// names no option the table lacks.
TEST(CommandLine, UsageTextAndOptionTableAgree) {
  const std::string usage = UsageText();
  for (const OptionSpec& option : AllOptions()) {
    SCOPED_TRACE(option.long_name);
    const std::string long_form = std::string("--") + option.long_name;
    // "  -x, " is six characters wide, so options without a short form are indented by six spaces
    // to line up. The space after the long name keeps it from matching as the beginning of a
    // longer one.
    if (option.short_name != 0)
      EXPECT_NE(usage.find(std::string("  -") + option.short_name + ", " + long_form), std::string::npos);
    else
      EXPECT_NE(usage.find("      " + long_form + " "), std::string::npos);
  }
  // The other direction: each "--" in the text is followed by a name that the table must know.
  for (std::size_t at = usage.find("--"); at != std::string::npos; at = usage.find("--", at + 2)) {
    std::size_t end = at + 2;
    while (end < usage.size() && (std::isalpha(static_cast<unsigned char>(usage[end])) || usage[end] == '-')) ++end;
    const std::string name = usage.substr(at + 2, end - at - 2);
    if (name.empty() || name == "version") continue;  // "--" itself; --version is a command
    bool known = false;
    for (const OptionSpec& option : AllOptions()) known = known || name == option.long_name;
    EXPECT_TRUE(known) << "--" << name;
    // The loop adds 2 before it searches again, so this resumes right behind the name. For "--lib"
    // at position 10, end is 15, at becomes 13 and the search goes on from 15.
    at = end - 2;
  }
  // Short options are looked for only at the start of a line, after a two-space indent. The match
  // is newline, two spaces and a dash, which puts the letter at offset 4.
  for (std::size_t at = usage.find("\n  -"); at != std::string::npos; at = usage.find("\n  -", at + 1)) {
    const char c = usage[at + 4];
    if (c == '-') continue;
    bool known = false;
    for (const OptionSpec& option : AllOptions()) known = known || c == option.short_name;
    EXPECT_TRUE(known) << "-" << c;
  }
}

// Ranges are tried just outside their ends (0 and 65 jobs, modes 0 and 5), and mode "12" shows
// that a valid first digit is not enough.
TEST(CommandLine, RejectsWhatItCannotObey) {
  const struct {
    std::vector<std::string> args;
    const char* error_part;
  } cases[] = {
      {{}, "no command"},
      {{"sweep", "C:\\"}, "unknown command 'sweep'"},
      {{"scan"}, "at least one"},
      {{"scan", "--bogus", "C:\\"}, "unknown option '--bogus'"},
      {{"scan", "-x", "C:\\"}, "unknown option '-x'"},
      {{"scan", "-rx", "C:\\"}, "unknown option '-x' in '-rx'"},
      {{"scan", "C:\\", "-rj"}, "option '-j' needs a value"},
      {{"scan", "--bogus=1", "C:\\"}, "unknown option '--bogus'"},
      {{"scan", "-", "-"}, "standard input ('-') can be scanned once"},
      {{"scan", "C:\\", ""}, "an empty PATH"},
      {{"scan", "--action", "delete", "-"}, "standard input ('-') cannot be repaired"},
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
    // A line wrongly accepted fails here too: its error is empty, and no fragment is found in an
    // empty text.
    EXPECT_NE(p.error.find(c.error_part), std::string::npos) << p.error;
  }
}

}  // namespace
}  // namespace vexa::vexascan
