/*
 * Parses signature source text into blocks of records and checks the content, the exact error
 * messages and the count limits. A parse gives either ok with a source, or an error that begins
 * with the given file name and a line. The last test goes the other way: it builds a LibrarySource
 * by hand, prints it, parses the text and compares the two with SameContent, so printer and parser
 * have to agree on quoting, escapes and number ranges.
 */
#include "tools/vexasig/source_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/vexasig/source_printer.h"

namespace vexa::vexasig {
namespace {

std::string Repeat(const std::string& unit, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += unit;
  return s;
}

// 64 bytes of 0xAB, the exact length of a pattern. Each byte ends with a space, so more text can
// follow directly.
const std::string kHex64 = Repeat("AB ", 64);

TEST(SourceParser, ReadsEveryRecordKindIntoBlocks) {
  const std::string text =
      "# two blocks\n"
      "header -7 \"Desc \\\"q\\\"\" \"2024\\x2D01\"   # trailing comment\n"
      "floating\n"
      "  entry \"F\\xB2\" full\n"
      "    " + Repeat("00", 32) + "\n"
      "    \"" + Repeat("z", 32) + "\"\n"
      "end\n"
      "block\n"
      "anchored\n"
      "  entry \"A\" flag 7 offset -2 " + kHex64 + "\n"
      "end\n"
      "sampled-floating\n"
      "  group 01 02 03 04 05\n"
      "    entry \"S1\" flagged " + kHex64 + "\n"
      "  group \"ABCDE\"\n"
      "end\n"
      "sampled-anchored\n"
      "  group 0102030405\n"
      "    entry \"S2\" offset 32767 full " + kHex64 + "\n"
      "end\n"
      "byterun\n"
      "  entry \"R0\" flagged offset 0xFFFFFFFF\n"
      "  entry \"R1\" full offset 3 \"M\" 5A \"\\0\"\n"
      "end\n";
  ParseOutcome out = ParseSource(text, "t.vsig");
  ASSERT_TRUE(out.ok) << out.error;
  ASSERT_EQ(out.source.blocks.size(), 2u);

  const auto& b0 = out.source.blocks[0].records;
  ASSERT_EQ(b0.size(), 2u);
  EXPECT_EQ(b0[0].kind, RecordKind::Header);
  EXPECT_EQ(b0[0].version, -7);
  EXPECT_EQ(b0[0].description, "Desc \"q\"");
  // The \x escape takes exactly two digits: \x2D becomes the hyphen and the 01 after it stays
  // text.
  EXPECT_EQ(b0[0].releaseDate, "2024-01");
  ASSERT_EQ(b0[1].entries.size(), 1u);
  const SourceEntry& f = b0[1].entries[0];
  EXPECT_EQ(f.name, "F\xB2");
  // The profile words are stored as numbers: full is 0, flagged is 1, and flag N is N itself.
  EXPECT_EQ(f.flag, 0);
  // 32 bytes in hex and 32 as quoted text, on two lines, add up to one pattern.
  ASSERT_EQ(f.bytes.size(), 64u);
  EXPECT_EQ(f.bytes[31], 0x00);
  EXPECT_EQ(f.bytes[32], 'z');
  EXPECT_EQ(f.line, 4);

  const auto& b1 = out.source.blocks[1].records;
  ASSERT_EQ(b1.size(), 4u);
  EXPECT_EQ(b1[0].entries[0].flag, 7);
  EXPECT_EQ(b1[0].entries[0].offset, -2);
  EXPECT_EQ(b1[0].entries[0].bytes, std::vector<std::uint8_t>(64, 0xAB));
  ASSERT_EQ(b1[1].groups.size(), 2u);
  EXPECT_EQ(b1[1].groups[0].key, (SampleKeyBytes{1, 2, 3, 4, 5}));
  EXPECT_EQ(b1[1].groups[0].members.size(), 1u);
  EXPECT_EQ(b1[1].groups[0].members[0].flag, 1);
  EXPECT_EQ(b1[1].groups[1].key, (SampleKeyBytes{'A', 'B', 'C', 'D', 'E'}));
  // A group without members is legal and keeps its key.
  EXPECT_TRUE(b1[1].groups[1].members.empty());
  EXPECT_EQ(b1[2].groups[0].members[0].offset, 32767);
  ASSERT_EQ(b1[3].entries.size(), 2u);
  // The top of the byte run range, which does not fit a signed 32-bit integer; hence the long long
  // literal.
  EXPECT_EQ(b1[3].entries[0].offset, 0xFFFFFFFFll);
  EXPECT_TRUE(b1[3].entries[0].bytes.empty());
  EXPECT_EQ(b1[3].entries[1].bytes, (std::vector<std::uint8_t>{'M', 0x5A, 0}));
}

// The header opens block one by itself, and the block line then starts block two.
TEST(SourceParser, RecordsBeforeAnyBlockLineOpenTheFirstBlock) {
  ParseOutcome out = ParseSource("header 1 \"d\" \"r\"\nblock\nheader 2 \"d\" \"r\"\n", "t");
  ASSERT_TRUE(out.ok) << out.error;
  ASSERT_EQ(out.source.blocks.size(), 2u);
  EXPECT_EQ(out.source.blocks[1].records[0].version, 2);
}

// The error is compared as a whole, so file name, line number and wording are all fixed by a row.
struct BadSource {
  std::string text;
  std::string error;
};

TEST(SourceParser, ErrorsNameFileLineAndFault) {
  const std::string p63 = Repeat("11", 63);
  const std::string p64 = Repeat("11", 64);
  const BadSource cases[] = {
      {"", "s.vsig:1: source holds no block"},
      {"floating\n  entry \"x\" full\n    " + p63 + "\nend\n", "s.vsig:2: pattern must be exactly 64 bytes, got 63"},
      {"floating\n  entry \"x\" full " + p64 + "\n  entry \"y\" full " + p64 + " 22\nend\n",
       "s.vsig:3: pattern must be exactly 64 bytes, got 65"},
      {"sampled-anchored\n  group 01 02 03 04\nend\n", "s.vsig:2: sample key must be exactly 5 bytes, got 4"},
      {"sampled-floating\n  entry \"x\" full " + p64 + "\nend\n",
       "s.vsig:2: 'entry' before the first 'group' of a sampled record"},
      {"floating\n  group 0102030405\nend\n", "s.vsig:2: 'group' outside a sampled record"},
      {"\n\nfloating\n", "s.vsig:3: floating record has no 'end'"},
      {"floating\nanchored\n", "s.vsig:2: 'anchored' inside the floating record of line 1; close it with 'end' first"},
      {"byterun\nblock\n", "s.vsig:2: 'block' inside the byterun record of line 1; close it with 'end' first"},
      {"end\n", "s.vsig:1: 'end' without an open record"},
      {"floating\n  entry \"x\" " + p64 + "\nend\n", "s.vsig:2: entry needs a profile: full, flagged or flag N"},
      {"floating\n  entry x full\nend\n", "s.vsig:2: entry needs a quoted name first"},
      {"floating\n  entry \"x\\0y\" full\nend\n", "s.vsig:2: name must not contain a NUL byte"},
      {"floating\n  entry \"x\" full offset 4 " + p64 + "\nend\n", "s.vsig:2: floating entry takes no offset"},
      {"anchored\n  entry \"x\" full " + p64 + "\nend\n", "s.vsig:2: anchored entry needs 'offset N'"},
      {"anchored\n  entry \"x\" full offset 32768\nend\n", "s.vsig:2: anchored offset must be -32768..32767, got 32768"},
      {"byterun\n  entry \"x\" full offset -1\nend\n", "s.vsig:2: byte run offset must be 0..4294967295, got -1"},
      {"byterun\n  entry \"x\" full offset 1 offset 2\nend\n", "s.vsig:2: offset given twice"},
      {"byterun\n  entry \"x\" flag 256 offset 1\nend\n", "s.vsig:2: flag must be 0..255, got 256"},
      {"byterun\n  entry \"x\" flagged full offset 1\nend\n", "s.vsig:2: profile given twice"},
      {"byterun\n  entry \"x\" full offset 1 ABC\nend\n", "s.vsig:2: hex bytes need two digits each: 'ABC'"},
      {"byterun\n  entry \"x\" full offset 1 zz\nend\n", "s.vsig:2: 'zz' is neither hex bytes nor quoted text"},
      {"byterun\n  entry \"x\" full offset 1 \"ab\\q\"\nend\n", "s.vsig:2: unknown escape '\\q' in quoted text"},
      {"byterun\n  entry \"x\" full offset 1 \"ab\nend\n", "s.vsig:2: quoted text has no closing quote"},
      {"byterun\n  entry \"x\" full offset 1 \"\\x4\"\nend\n", "s.vsig:2: \\x in quoted text needs two hex digits"},
      {"\"MZ\"\n", "s.vsig:1: bytes outside an entry"},
      {"header 1 \"d\"\n", "s.vsig:1: header needs VERSION \"DESCRIPTION\" \"RELEASE DATE\""},
      {"header 2147483648 \"d\" \"r\"\n", "s.vsig:1: version must be -2147483648..2147483647, got 2147483648"},
      {"header v1 \"d\" \"r\"\n", "s.vsig:1: version must be a number, got 'v1'"},
      {"patterns\n", "s.vsig:1: unknown word 'patterns'"},
      {"end extra\n", "s.vsig:1: unexpected 'extra' after 'end'"},
  };
  for (const BadSource& c : cases) {
    SCOPED_TRACE(c.text);
    ParseOutcome out = ParseSource(c.text, "s.vsig");
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.error, c.error);
  }
}

TEST(SourceParser, CountLimitsOfTheFormat) {
  std::string runs = "byterun\n";
  for (int i = 0; i < 32768; ++i) runs += "entry \"r\" full offset 0\n";
  ParseOutcome tooMany = ParseSource(runs + "end\n", "s");
  EXPECT_EQ(tooMany.error, "s:32769: record holds more than 32767 entries");

  std::string group = "sampled-floating\ngroup 0102030405\n";
  for (int i = 0; i < 128; ++i) group += "entry \"m\" full " + kHex64 + "\n";
  EXPECT_EQ(ParseSource(group + "end\n", "s").error, "s:130: group holds more than 127 entries");

  std::string longRun = "byterun\nentry \"r\" full offset 0\n";
  for (int i = 0; i < 4097; ++i) longRun += Repeat("00", 16) + "\n";  // 65552 bytes
  EXPECT_EQ(ParseSource(longRun + "end\n", "s").error, "s:2: byte run must be at most 65535 bytes, got 65552");
}

// Bytes that need escapes or hex, and runs long enough to be split over lines,
// come back from the printed source unchanged.
TEST(SourcePrinter, PrintedSourceParsesToTheSameContent) {
  LibrarySource lib;
  lib.blocks.resize(3);  // the last block stays empty
  SourceRecord header;
  // The lowest version the parser accepts; its minus sign and all ten digits must survive
  // printing.
  header.version = INT32_MIN;
  header.description = "quote \" backslash \\ gbk \xB2\xA1 tab\t";
  header.releaseDate = "";
  lib.blocks[0].records.push_back(header);

  SourceRecord runs;
  runs.kind = RecordKind::ByteRun;
  SourceEntry text;
  text.flag = 200;
  text.offset = 9;
  // Cycles from the space to the letter y (32 + 89 = 121), so the run is all printable but holds
  // the quote and the backslash, which need escapes inside quoted text.
  for (int i = 0; i < 150; ++i) text.bytes.push_back(static_cast<std::uint8_t>(' ' + i % 90));
  // Two characters, a backslash and a quote: the name needs escapes as well.
  text.name = "\\\"";
  SourceEntry binary = text;
  binary.bytes.assign(40, 0);
  // 39 zero bytes and a final 0xFF, so a printer that shortens or drops a run of zeros is caught.
  binary.bytes[39] = 0xFF;
  // No name and no bytes: it has to be printed with an empty quoted name, because the parser
  // demands one.
  SourceEntry empty;
  runs.entries = {text, binary, empty};
  lib.blocks[0].records.push_back(runs);

  SourceRecord group;
  group.kind = RecordKind::SampledAnchored;
  SourceGroup g;
  g.key = {0, 0xFF, '"', '\\', 'a'};
  SourceEntry member;
  // The lowest anchored offset; one less would be refused when the text is parsed again.
  member.offset = -32768;
  member.flag = 1;
  member.bytes.assign(64, '"');
  // Two equal members must come back as two, not merged into one.
  g.members = {member, member};
  group.groups = {g, SourceGroup{}};
  lib.blocks[1].records.push_back(group);
  SourceRecord emptyFloating;
  emptyFloating.kind = RecordKind::Floating;
  lib.blocks[1].records.push_back(emptyFloating);

  std::string printed = PrintSource(lib);
  ParseOutcome back = ParseSource(printed, "dump");
  // The printed text goes into the failure message, since the line named in the error refers to
  // that text.
  ASSERT_TRUE(back.ok) << back.error << "\n" << printed;
  // Compares content and not source positions: the entries built here were never given a line,
  // while the parsed ones have one.
  EXPECT_TRUE(SameContent(lib, back.source)) << printed;
}

}  // namespace
}  // namespace vexa::vexasig
