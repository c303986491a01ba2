// The file format: scrambling and the block and record scan rules, seen
// through a visitor that writes down what it is told.
#include "library/record_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "library/library_writer.h"
#include "tests/library/library_fixture.h"

namespace vexa::library {
namespace {

using test::Floating;

// A shift by 32 is undefined for a 32-bit word, so counts are taken modulo 32 and a remainder of 0
// returns the word unrotated; 33 rotates by 1.
std::uint32_t Rotl(std::uint32_t v, unsigned n) { return n % 32 == 0 ? v : (v << n % 32) | (v >> (32 - n % 32)); }

TEST(Scrambling, UnscrambleUndoesScrambleAndFollowsTheStoredWordChain) {
  std::mt19937 random(7);
  std::vector<std::uint8_t> plain(4 * 257);
  for (auto& b : plain) b = static_cast<std::uint8_t>(random());
  std::vector<std::uint8_t> stored = plain;
  Scramble(stored.data(), stored.size() / 4);

  // Every rotation as the format states it, recomputed here from the stored words.
  unsigned count = kRotationStart;
  // Each stored word, rotated left by the current count, must give the plain word back. The next
  // count is the stored word's top two bits (0 to 3) plus the increment, so the chain can be
  // followed from the stored words alone.
  for (std::size_t i = 0; i < stored.size() / 4; ++i) {
    const std::uint32_t s = LoadU32(&stored[4 * i]);
    // Word 0 is rotated by the same count on both sides, so the check holds just when it was
    // stored unchanged.
    const std::uint32_t expected = i == 0 ? Rotl(LoadU32(&plain[0]), kRotationStart) : LoadU32(&plain[4 * i]);
    ASSERT_EQ(Rotl(s, count), expected) << "word " << i;
    count = (s >> 30) + kRotationIncrement;
  }
  EXPECT_EQ(LoadU32(&stored[0]), LoadU32(&plain[0])) << "the length word is stored as it is";

  // The comparison starts at byte 4, so what Unscramble leaves in word 0 is not tested here.
  Unscramble(stored.data(), stored.size() / 4);
  EXPECT_EQ(std::vector<std::uint8_t>(stored.begin() + 4, stored.end()),
            std::vector<std::uint8_t>(plain.begin() + 4, plain.end()));
}

// Writes every callback down as one line.
class Recorder : public RecordVisitor {
 public:
  std::vector<std::string> lines;
  // Returning true lets the read go on; a false from a callback ends it as Rejected, as the last
  // test shows.
  bool OnBlockStart(std::size_t offset, std::uint32_t length) override {
    lines.push_back("block@" + std::to_string(offset) + " len " + std::to_string(length));
    return true;
  }
  bool OnHeader(std::size_t, const HeaderRecord& h) override {
    lines.push_back("header " + std::to_string(h.version) + " " + std::string(h.description) + "|" +
                    std::string(h.releaseDate));
    return true;
  }
  // The type is written in decimal, so the marker type 0xAA shows up as "record 170".
  bool OnEntryRecord(std::size_t, RecordType type, std::int16_t count) override {
    lines.push_back("record " + std::to_string(int(type)) + " x" + std::to_string(count));
    return true;
  }
  bool OnEntry(PatternEntry e) override { return Add("floating ", e.Name()); }
  bool OnEntry(AnchoredEntry e) override { return Add("anchored ", e.Name()); }
  bool OnEntry(ByteRunEntry e) override { return Add("run ", e.Name()); }
  bool OnGroupStart(const std::uint8_t*, std::int8_t m) override { return Add("group x", std::to_string(m)); }
  // Both member overloads write the same prefix, so the kind of a member has to be told from its
  // name and place in the list.
  bool OnGroupMember(PatternEntry e) override { return Add("member ", e.Name()); }
  bool OnGroupMember(AnchoredEntry e) override { return Add("member ", e.Name()); }

 private:
  bool Add(const std::string& what, const std::string& name) {
    lines.push_back(what + name);
    return true;
  }
};

struct Read {
  ReadResult result;
  std::vector<std::string> lines;
};

// The bytes come by value, so the reader works on a buffer of its own and the caller's image stays
// as it was.
Read ReadImage(std::vector<std::uint8_t> bytes) {
  Recorder recorder;
  Read r;
  r.result = ReadLibrary(bytes.data(), bytes.size(), recorder);
  r.lines = recorder.lines;
  return r;
}

// The line for a block of this content as the writer pads it.
std::string BlockLine(std::size_t offset, const std::vector<std::uint8_t>& content) {
  // The length counts its own word and the padded content, but not the four magic bytes: 9 bytes
  // of content round up to 12, giving 16.
  return "block@" + std::to_string(offset) + " len " + std::to_string(4 + (content.size() + 3) / 4 * 4);
}

std::vector<std::uint8_t> Marker(std::uint8_t type) { return {0xFC, 0xEB, 0xDA, type}; }

TEST(RecordScan, ReadsEveryRecordTypeInFileOrder) {
  LibraryWriter w;
  w.Header(3, "desc", "date")
      .FloatingPatterns({Floating("f", "F1")})
      .AnchoredPatterns({test::Anchored("a", 10, "A1")})
      .ByteRuns({test::ByteRun(2, "MZ", "R1")})
      .SampledFloatingGroups({test::Group(test::Key("kkkkk"), {Floating("g", "G1"), Floating("h", "G2")})})
      .SampledAnchoredGroups({test::Group(test::Key("jjjjj"), {test::Anchored("b", 5, "H1")})});
  const Read r = ReadImage(w.Build().bytes);
  EXPECT_EQ(r.result.end, ReadEnd::EndOfBuffer);
  // The two group records are reported through their group lines alone, with no "record" line
  // before them. All records share one block, hence the single block line.
  EXPECT_EQ(r.lines, (std::vector<std::string>{BlockLine(0, w.Blocks()[0]), "header 3 desc|date", "record 5 x1", "floating F1",
                                               "record 6 x1", "anchored A1", "record 170 x1", "run R1",
                                               "group x2", "member G1", "member G2", "group x1", "member H1"}));
}

TEST(RecordScan, UnknownTypeByteIsReadAgainAsTheStartOfANewMarker) {
  LibraryWriter w;
  // FC EB DA FC EB DA 05 ...: the first marker's "type" FC begins the second marker.
  std::vector<std::uint8_t> raw = {0xFC, 0xEB, 0xDA, 0xFC, 0xEB, 0xDA, 0x05, 0x01, 0x00};
  // The two bytes after type 05 are the count, low byte first: 01 00 announces the one entry
  // appended here.
  const auto entry = EncodeEntry(Floating("x", "X"));
  raw.insert(raw.end(), entry.begin(), entry.end());
  w.Raw(raw);
  // The dropped first marker leaves no line. Had the scan resumed behind the second FC, EB DA 05
  // would not match a marker and the entry would be lost.
  EXPECT_EQ(ReadImage(w.Build().bytes).lines,
            (std::vector<std::string>{BlockLine(0, raw), "record 5 x1", "floating X"}));
}

TEST(RecordScan, MarkerWithItsTypeByteBeyondTheBlockEndsTheBlock) {
  LibraryWriter w;
  w.Raw({0x00, 0xFC, 0xEB, 0xDA});  // the marker fills the block's last word
  LibraryImage image = w.Build();
  // After the block, bytes that would read as a floating record of one entry.
  std::vector<std::uint8_t> tail = {0x05, 0x01, 0x00};
  const auto entry = EncodeEntry(Floating("x", "X"));
  tail.insert(tail.end(), entry.begin(), entry.end());
  // Appended after Build, the tail lies outside the block's length and is not scrambled. A reader
  // that took its type byte from beyond the block would report a floating record here.
  image.bytes.insert(image.bytes.end(), tail.begin(), tail.end());
  const Read r = ReadImage(image.bytes);
  EXPECT_EQ(r.lines, (std::vector<std::string>{"block@0 len 8"}));
  EXPECT_EQ(r.result.end, ReadEnd::NoMagic);
  // Four magic bytes plus the length of 8 put the next block at 12, where the tail's 05 stands
  // instead of a magic.
  EXPECT_EQ(r.result.position, 12u);
}

TEST(RecordScan, ARecordRunningOverTheBlockEndMovesTheNextBlockBehindIt) {
  // Block 1 declares two entries but holds one; the second stands unscrambled
  // after the block, and the next block begins right behind it.
  LibraryWriter first;
  first.FloatingPatterns({Floating("a", "AAAA")}, 2);  // content of whole words, no padding
  // Padding would stand between the two entries and be read as the start of the second one.
  ASSERT_EQ(first.Blocks()[0].size() % 4, 0u);
  LibraryImage image = first.Build();
  const auto second = EncodeEntry(Floating("b", "B"));
  image.bytes.insert(image.bytes.end(), second.begin(), second.end());
  // Taken before the tail is appended, this is where the next block's magic will stand. A reader
  // going by the first block's declared length would look for it at the second entry instead.
  const std::size_t next = image.bytes.size();
  LibraryWriter after;
  after.ByteRuns({test::ByteRun(0, "Z", "C")});
  const LibraryImage tail = after.Build();
  image.bytes.insert(image.bytes.end(), tail.bytes.begin(), tail.bytes.end());

  const Read r = ReadImage(image.bytes);
  EXPECT_EQ(r.result.end, ReadEnd::EndOfBuffer);
  // The last block's 20 is the length word (4), the marker (4), the count (2) and an entry of 10
  // bytes, which needs no padding.
  EXPECT_EQ(r.lines, (std::vector<std::string>{BlockLine(0, first.Blocks()[0]), "record 5 x2", "floating AAAA", "floating B",
                                               "block@" + std::to_string(next) + " len 20", "record 170 x1",
                                               "run C"}));
}

TEST(RecordScan, BlockEndsAndFailures) {
  // Each call builds a fresh image of two good blocks, so a case carries just its own damage.
  const auto one = [] {
    LibraryWriter w;
    w.FloatingPatterns({Floating("a", "A")}).NextBlock().FloatingPatterns({Floating("b", "B")});
    return w.Build();
  };
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    ReadEnd end;
    // A block refused for its magic or length is not counted, so those cases expect 1; one whose
    // record fails has been entered and counts, giving 2.
    std::size_t blocks;
  };
  std::vector<Case> cases;
  cases.push_back({"empty file", {}, ReadEnd::NoMagic, 0});
  {
    LibraryImage i = one();
    BreakMagic(i, 1);
    cases.push_back({"second block without magic", i.bytes, ReadEnd::NoMagic, 1});
  }
  {
    LibraryImage i = one();
    // 22 still fits in the file, so the remainder of 2 is the sole ground for refusal.
    SetBlockLength(i, 1, 4 * 5 + 2);
    cases.push_back({"length not a multiple of 4", i.bytes, ReadEnd::BadLength, 1});
  }
  {
    LibraryImage i = one();
    // The file size is a multiple of 4, but counted from the second block it reaches past the end.
    SetBlockLength(i, 1, static_cast<std::uint32_t>(i.bytes.size()));
    cases.push_back({"length past the end", i.bytes, ReadEnd::BadLength, 1});
  }
  {
    LibraryImage i = one();
    // Zero passes both the multiple-of-4 and the past-the-end test, so it needs a check of its
    // own; a length includes its own four bytes.
    SetBlockLength(i, 1, 0);
    cases.push_back({"length zero", i.bytes, ReadEnd::BadLength, 1});
  }
  {
    LibraryImage i = one();
    i.bytes.resize(i.bytes.size() - 1);
    cases.push_back({"file cut inside the last block", i.bytes, ReadEnd::BadLength, 1});
  }
  {
    LibraryImage i = one();
    // This keeps the second block's magic and two of the four length bytes, so the end is
    // BadLength and not NoMagic.
    i.bytes.resize(i.blockOffsets[1] + 6);
    cases.push_back({"length word cut", i.bytes, ReadEnd::BadLength, 1});
  }
  // A second block whose record runs into the end of the file; the block
  // itself is whole (padded with bytes that end no text).
  const auto failing = [](std::vector<std::uint8_t> content) {
    while (content.size() % 4 != 0) content.push_back('x');
    LibraryWriter w;
    w.FloatingPatterns({Floating("a", "A")}).NextBlock().Raw(content);
    return w.Build().bytes;
  };
  cases.push_back({"count of entries declared but the file ends", failing({0xFC, 0xEB, 0xDA, 0x05, 0x02, 0x00, 0x01, 0x02}),
                   ReadEnd::RecordPastEnd, 2});
  // The three leading zeros push the marker back so that one byte of the two-byte count is left.
  cases.push_back({"count itself cut", failing({0x00, 0x00, 0x00, 0xFC, 0xEB, 0xDA, 0xAA, 0x02}), ReadEnd::RecordPastEnd, 2});
  cases.push_back({"header text without NUL", failing({0xFC, 0xEB, 0xDA, 0x00, 1, 0, 0, 0, 'a', 'b', 'c', 'd'}),
                   ReadEnd::RecordPastEnd, 2});
  cases.push_back({"group key cut", failing({0xFC, 0xEB, 0xDA, 0x16, 0x01, 0x00, 'k', 'k'}),
                   ReadEnd::RecordPastEnd, 2});
  {
    std::vector<std::uint8_t> content = Marker(0xAA);
    // These 9 bytes and the marker make 13, padded to 16, so 3 bytes remain where the run needs
    // 255.
    content.insert(content.end(), {0x01, 0x00, 0x00, 0, 0, 0, 0, 0xFF, 0x00});  // run of 255 bytes
    cases.push_back({"byte run longer than the file", failing(content), ReadEnd::RecordPastEnd, 2});
  }
  {
    std::vector<std::uint8_t> content = Marker(0x05);
    content.insert(content.end(), {0x01, 0x00});
    auto entry = EncodeEntry(Floating("n", "NAME"));
    entry.pop_back();  // name without NUL up to the end of the file
    content.insert(content.end(), entry.begin(), entry.end());
    cases.push_back({"name without NUL", failing(content), ReadEnd::RecordPastEnd, 2});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Read r = ReadImage(c.bytes);
    EXPECT_EQ(r.result.end, c.end) << DescribeReadEnd(r.result.end);
    EXPECT_EQ(r.result.blocks, c.blocks);
    if (c.blocks > 0) EXPECT_EQ(r.lines.at(2), "floating A");
  }
}

TEST(RecordScan, AVisitorRefusingStopsTheReadAtThatRecord) {
  class Refuser : public RecordVisitor {
   public:
    int seen = 0;
    // The count goes up before the comparison: the first entry gives 1 and is accepted, the second
    // gives 2 and is refused, and the third is not offered.
    bool OnEntry(PatternEntry) override { return ++seen < 2; }
  } refuser;
  LibraryWriter w;
  w.FloatingPatterns({Floating("a", "A"), Floating("b", "B"), Floating("c", "C")});
  LibraryImage image = w.Build();
  const ReadResult r = ReadLibrary(image.bytes.data(), image.bytes.size(), refuser);
  EXPECT_EQ(r.end, ReadEnd::Rejected);
  EXPECT_EQ(refuser.seen, 2);
  // Magic and length word take 8 bytes, so this is the marker of the whole record, not the place
  // of the refused second entry.
  EXPECT_EQ(r.position, 8u) << "the failing record's marker";
}

}  // namespace
}  // namespace vexa::library
