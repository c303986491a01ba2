#include "tools/host/repair_journal_format.h"

#include <gtest/gtest.h>

namespace vexa::host {
namespace {

using namespace std::string_literals;

TEST(RepairJournalFormat, EntriesSurviveAnyBytesInTheirFields) {
  const std::vector<JournalEntry> entries = {
      {"file C:\\T\\A.EXE", {{"file-rename", "C:\\T\\A.EXE", "C:\\T\\A.EXE.malicious"}}, "done"s},
      // Tabs, line breaks, backslashes, GBK bytes and an empty field.
      {"ini x", {{"ini-entry", "C:\\\xC4\xE3.ini", "a\tb", "c\r\nd\\", "1", ""}}, "failed"s},
      {"registry HKCU\\Run [X]", {{"registry-value", "0x80000001", "Run", "X", "1", "2", "00ff"}}, std::nullopt},
  };
  const std::vector<JournalEntry> back = ParseJournal(FormatJournal(entries));
  ASSERT_EQ(back.size(), entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(back[i].what, entries[i].what);
    EXPECT_EQ(back[i].records, entries[i].records);
    EXPECT_EQ(back[i].outcome, entries[i].outcome);
  }
}

TEST(RepairJournalFormat, AppendedEntriesReadAsTheyWereWritten) {
  // What the host appends: a start before the repair, the end after it; a
  // repair that never reported back has no end, and the next begin closes it.
  const JournalEntry first = {"file A", {{"file-delete", "A"}}, std::nullopt};
  const JournalEntry second = {"file B", {{"file-delete", "B"}}, std::nullopt};
  const std::string text = FormatJournal({}) + FormatEntryStart(first) + FormatEntryStart(second) +
                           FormatEntryEnd("scheduled") + "stray line\r\n";
  const std::vector<JournalEntry> back = ParseJournal(text);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].outcome, std::nullopt);
  EXPECT_EQ(back[1].outcome, "scheduled"s);
  EXPECT_EQ(back[1].records, (std::vector<JournalRecord>{{"file-delete", "B"}}));
}

TEST(RepairJournalFormat, LinesOutsideAnEntryAreSkipped) {
  EXPECT_TRUE(ParseJournal("file-delete\tA\nend\tdone\n\n").empty());
  // The header is known by its unescaped text, like every other line.
  EXPECT_EQ(ParseJournal("begin\tx\nvexa\\scan repair journal 1\nend\tdone\n")[0].records.size(), 0u);
  // LF alone ends a line as well as CR LF.
  EXPECT_EQ(ParseJournal("begin\tx\nfile-delete\tA\nend\tdone").size(), 1u);
}

TEST(RepairJournalFormat, HexBytesRoundTripAndRejectOtherText) {
  const std::vector<std::uint8_t> bytes = {0x00, 0x7f, 0x80, 0xff, 0x25};
  EXPECT_EQ(HexBytes(bytes), "007f80ff25");
  EXPECT_EQ(ParseHexBytes("007F80ff25"), bytes);
  EXPECT_EQ(ParseHexBytes(""), std::vector<std::uint8_t>{});
  EXPECT_EQ(ParseHexBytes("abc"), std::nullopt);
  EXPECT_EQ(ParseHexBytes("zz"), std::nullopt);
}

}  // namespace
}  // namespace vexa::host
