// The command line of repairs: nothing is repaired unless an option asks.
#include "tools/vexascan/command_line.h"

#include <gtest/gtest.h>

namespace vexa::vexascan {
namespace {

// For scan, --action alone turns repair on; for check, --repair turns it on and --action only
// replaces the default Rename.
TEST(RepairOptions, RepairsOnlyWhenAsked) {
  const struct {
    std::vector<std::string> args;
    bool repair;
    FileAction action;
  } cases[] = {
      {{"scan", "C:\\a"}, false, FileAction::None},
      {{"scan", "--action", "rename", "C:\\a"}, true, FileAction::Rename},
      {{"scan", "--action=delete", "C:\\a"}, true, FileAction::Delete},
      {{"check", "2"}, false, FileAction::None},
      {{"check", "2", "--repair"}, true, FileAction::Rename},  // files are renamed unless told
      {{"check", "1", "--repair", "--action", "delete"}, true, FileAction::Delete},
  };
  for (const auto& c : cases) {
    const ParsedCommandLine p = ParseCommandLine(c.args);
    // The trace reads args[1], so a row added to this table needs at least two arguments.
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    // Stops at a parse error, since the options of a rejected line say nothing about the mapping.
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.options.repair, c.repair);
    EXPECT_EQ(p.options.action, c.action);
  }
}

TEST(RepairOptions, UndoAndTheJournal) {
  const ParsedCommandLine p = ParseCommandLine({"undo", "--journal", "C:\\j.txt", "--json"});
  ASSERT_EQ(p.error, "");
  EXPECT_EQ(p.options.command, Command::Undo);
  EXPECT_EQ(p.options.journal, "C:\\j.txt");
  EXPECT_TRUE(p.options.json);
  // The same option in its --journal=VALUE form, here beside a repairing scan instead of undo.
  EXPECT_EQ(ParseCommandLine({"scan", "--action", "rename", "--journal=D:\\j", "C:\\"}).options.journal, "D:\\j");
}

TEST(RepairOptions, RejectsWhatItCannotObey) {
  const struct {
    std::vector<std::string> args;
    // A fragment of the message, so the wording around it may change. It must not be empty: find
    // would match an empty fragment at position 0 and the row would pass without an error.
    const char* error_part;
  } cases[] = {
      {{"scan", "--action", "quarantine", "C:\\"}, "'delete' or 'rename'"},
      {{"scan", "--repair", "C:\\"}, "does not apply to 'scan'"},
      {{"check", "2", "--action", "rename"}, "needs --repair"},
      {{"info", "--repair"}, "does not apply to 'info'"},
      {{"undo", "C:\\j.txt"}, "takes no operands"},
      {{"undo", "--journal="}, "needs a file name"},
      {{"undo", "--action", "delete"}, "does not apply to 'undo'"},
  };
  for (const auto& c : cases) {
    const ParsedCommandLine p = ParseCommandLine(c.args);
    EXPECT_NE(p.error.find(c.error_part), std::string::npos) << c.args[0] << ": " << p.error;
  }
}

}  // namespace
}  // namespace vexa::vexascan
