#include "tools/host/repair_journal_format.h"

#include <gtest/gtest.h>

namespace vexa::host {
namespace {

using namespace std::string_literals;

std::vector<JournalEntry> Entries(std::string_view text) {
  std::optional<ParsedJournal> journal = ParseJournal(text);
  EXPECT_TRUE(journal) << text;
  return journal ? journal->entries : std::vector<JournalEntry>{};
}

TEST(RepairJournalFormat, EntriesSurviveAnyBytesInTheirFields) {
  const std::vector<JournalEntry> entries = {
      {"file C:\\T\\A.EXE", {{"file-rename", "C:\\T\\A.EXE", "C:\\T\\A.EXE.malicious"}}, "done"s},
      // Tabs, line breaks, backslashes, UTF-8 beyond any code page, a NUL
      // and an empty field.
      {"ini x", {{"ini-entry", "C:\\F\xC5\x91tan\xC3\xBA.ini", "a\tb", "c\r\nd\\", "1", "\0"s}}, "failed"s},
      {"registry HKCU\\Run [X]", {{"registry-value", "0x80000001", "Run", "X", "1", "2", "00ff"}}, std::nullopt},
  };
  const std::optional<ParsedJournal> back = ParseJournal(FormatJournal(entries));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->version, 2);
  ASSERT_EQ(back->entries.size(), entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(back->entries[i].what, entries[i].what);
    EXPECT_EQ(back->entries[i].records, entries[i].records);
    EXPECT_EQ(back->entries[i].outcome, entries[i].outcome);
  }
}

TEST(RepairJournalFormat, AppendedEntriesReadAsTheyWereWritten) {
  // What the host appends: a start before the repair, the end after it; a
  // repair that never reported back has no end, and the next begin closes it.
  const JournalEntry first = {"file A", {{"file-delete", "A"}}, std::nullopt};
  const JournalEntry second = {"file B", {{"file-delete", "B"}}, std::nullopt};
  const std::vector<JournalEntry> back =
      Entries(FormatJournal({}) + FormatEntryStart(first) + FormatEntryStart(second) + FormatEntryEnd("scheduled"));
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].outcome, std::nullopt);
  EXPECT_EQ(back[1].outcome, "scheduled"s);
  EXPECT_EQ(back[1].records, (std::vector<JournalRecord>{{"file-delete", "B"}}));
}

TEST(RepairJournalFormat, TextThatIsNoJournalIsToldApart) {
  for (const char* text : {"", "notes\r\nbegin\tx\r\n", " vexascan repair journal 2\r\n", "vexascan repair journal 3\n",
                           "begin\tx\nvexascan repair journal 2\n"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ParseJournal(text));
  }
  ASSERT_TRUE(ParseJournal("vexascan repair journal 2"));
  EXPECT_TRUE(ParseJournal("vexascan repair journal 2\r\n")->entries.empty());
}

// A line cut anywhere, or changed, reads as a damaged record that keeps its
// text, never as a shorter record of its kind: undo would act on it.
TEST(RepairJournalFormat, CutOrChangedLinesAreKeptAsDamaged) {
  const std::string start = FormatEntryStart({"registry X", {}, std::nullopt});
  const std::string record = FormatJournalLine({"registry-value", "80000001", "Run", "X", "1", "1", "41004200"});
  for (std::size_t cut = 1; cut + 2 < record.size(); ++cut) {
    SCOPED_TRACE(cut);
    // Cut as the last line, or cut and then followed by a later entry.
    for (const std::string& tail : {""s, "\r\n"s + FormatEntryStart({"next", {}, std::nullopt})}) {
      const std::vector<JournalEntry> back = Entries(FormatJournal({}) + start + record.substr(0, cut) + tail);
      ASSERT_GE(back.size(), 1u);
      ASSERT_EQ(back[0].records.size(), 1u);
      EXPECT_EQ(back[0].records[0], (JournalRecord{kDamagedRecord, record.substr(0, cut)}));
    }
  }
  std::string changed = record;
  changed[changed.find("4100")] = '5';
  EXPECT_EQ(Entries(FormatJournal({}) + start + changed)[0].records[0][0], kDamagedRecord);
}

TEST(RepairJournalFormat, LinesOutsideAnEntryAreKeptApartAsDamaged) {
  const std::string stray = FormatJournalLine({"file-delete", "A"});
  const std::vector<JournalEntry> back =
      Entries(FormatJournal({}) + stray + FormatEntryStart({"x", {}, std::nullopt}) + FormatEntryEnd("done") + stray);
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[0].what, "");
  EXPECT_EQ(back[0].records, (std::vector<JournalRecord>{{kDamagedRecord, stray.substr(0, stray.size() - 2)}}));
  EXPECT_TRUE(back[1].records.empty());
  EXPECT_EQ(back[2].records.size(), 1u);
  // Written back and read again, they stay as they are.
  const std::vector<JournalEntry> again = Entries(FormatJournal(back));
  EXPECT_EQ(again[0].records, back[0].records);
  EXPECT_EQ(again.size(), 3u);
}

TEST(RepairJournalFormat, VersionOneJournalsStillRead) {
  const std::optional<ParsedJournal> old = ParseJournal(
      "vexascan repair journal 1\r\nbegin\tfile C:\\\\\xC4\xE3.EXE\r\nfile-rename\tC:\\\\\xC4\xE3.EXE\tC:\\\\\xC4\xE3.EXE."
      "malicious\r\nend\tdone\r\nbegin\tregistry\r\nregistry-value\t80000001\tRun\tX\t1\t1\t4142");
  ASSERT_TRUE(old);
  EXPECT_EQ(old->version, 1);
  ASSERT_EQ(old->entries.size(), 2u);
  EXPECT_EQ(old->entries[0].records,
            (std::vector<JournalRecord>{{"file-rename", "C:\\\xC4\xE3.EXE", "C:\\\xC4\xE3.EXE.malicious"}}));
  EXPECT_EQ(old->entries[0].outcome, "done"s);
  // Its last line has no line end: the one a cut journal ends in.
  EXPECT_EQ(old->entries[1].records[0][0], kDamagedRecord);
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
