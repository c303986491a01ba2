// vexadesk's command line: what the launcher and a user pass, and the
// mistakes that must be reported rather than half-obeyed.
#include "tools/vexadesk/desk_command_line.h"

#include <gtest/gtest.h>

namespace vexa::vexadesk {
namespace {

// A --show-as name belongs to the next path only, whether that is a --lib value or an operand.
// After "--" even a name that starts with a dash is an operand.
TEST(DeskCommandLine, PathsKeepTheirShownNamesAndOptionsTheirValues) {
  const ParsedDeskCommandLine p = ParseDeskCommandLine(
      {"--lang", "zh_CN.UTF-8", "--show-as", "/home/u/lib.vsig", "--lib", "Z:\\home\\u\\lib.vsig", "-j", "4",
       "--show-as", "/home/u/Downloads", "Z:\\home\\u\\Downloads", "C:\\x.exe", "--", "-odd-name"});
  ASSERT_EQ(p.error, "");
  const DeskOptions& o = p.options;
  EXPECT_FALSE(o.worker);
  EXPECT_EQ(o.language, "zh_CN.UTF-8");
  EXPECT_EQ(o.engine.libraries, std::vector<std::string>{"Z:\\home\\u\\lib.vsig"});
  EXPECT_EQ(o.engine.shown_libraries, std::vector<std::string>{"/home/u/lib.vsig"});
  EXPECT_EQ(o.jobs, 4);
  EXPECT_EQ(o.paths, (std::vector<std::string>{"Z:\\home\\u\\Downloads", "C:\\x.exe", "-odd-name"}));
  // One entry for each operand, in the same order, so that an index fits both lists; an operand
  // without --show-as gets an empty string.
  EXPECT_EQ(o.shown_paths, (std::vector<std::string>{"/home/u/Downloads", "", ""}));
  EXPECT_EQ(o.check, kNoCheck);
}

TEST(DeskCommandLine, ChecksAndWorkers) {
  EXPECT_EQ(ParseDeskCommandLine({"--check", "2"}).options.check, 2);
  EXPECT_EQ(ParseDeskCommandLine({"--linux-root", "Z:"}).options.linux_root, "Z:");
  // Zero is a valid value with a meaning of its own, not the same as leaving the option out, which
  // gives kNoCheck.
  EXPECT_EQ(ParseDeskCommandLine({"--check", "0"}).options.check, kFullCheck);
  const ParsedDeskCommandLine w =
      ParseDeskCommandLine({"worker", "--lib", "a.lib", "--profile", "full", "--follow-links"});
  ASSERT_EQ(w.error, "");
  EXPECT_TRUE(w.options.worker);
  EXPECT_TRUE(w.options.follow_links);
  EXPECT_EQ(w.options.engine.libraries, std::vector<std::string>{"a.lib"});
  EXPECT_EQ(w.options.engine.profile, host::ProfileChoice::Full);
}

TEST(DeskCommandLine, MistakesAreReported) {
  // Covers values out of range (-j takes neither 0 nor 65), missing or empty values, a --show-as
  // with no path to name, and options that do not fit the mode: a worker takes neither operands
  // nor --check. A Linux root needs its colon, so "Z" fails where "Z:" passes above.
  const std::vector<std::vector<std::string>> wrong = {
      {"--check", "5"},       {"--check", "x"},          {"--check"},          {"-j", "0"},
      {"-j", "65"},           {"--profile", "some"},     {"--show-as", "a"},   {"--show-as", "a", "--show-as", "b", "p"},
      {"--frobnicate"},       {"--linux-root", "Z"},     {"--linux-root", "/"},       {"worker", "C:\\a"},       {"worker", "--check", "1"}, {"--lib", ""},
  };
  for (const auto& args : wrong) {
    std::string shown;
    for (const std::string& a : args) shown += a + " ";
    SCOPED_TRACE(shown);
    EXPECT_NE(ParseDeskCommandLine(args).error, "");
  }
}

}  // namespace
}  // namespace vexa::vexadesk
