#include "scan/signature_matcher.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "library/library_writer.h"

namespace vexa::scan {
namespace {

using library::AnchoredSpec;
using library::ByteRunSpec;
using library::Pattern;
using library::PatternOf;
using library::PatternSpec;
using library::SampleKey;

// Entries encoded as a library file holds them, inserted straight into the
// tables of one profile; the bytes live as long as the builder.
class ProfileBuilder {
 public:
  ProfileBuilder& Floating(const Pattern& pattern, const std::string& name) {
    profile_.floating.Insert(library::PatternEntry(Keep(library::EncodeEntry(PatternSpec{0, pattern, name}))));
    return *this;
  }
  ProfileBuilder& Anchored(const Pattern& pattern, std::int16_t offset, const std::string& name) {
    profile_.anchored.Insert(
        library::AnchoredEntry(Keep(library::EncodeEntry(AnchoredSpec{0, pattern, offset, name}))));
    return *this;
  }
  ProfileBuilder& ByteRun(std::uint32_t offset, const std::string& run, const std::string& name) {
    const ByteRunSpec def{0, offset, std::vector<std::uint8_t>(run.begin(), run.end()), name};
    profile_.byteRuns.Insert(library::ByteRunEntry(Keep(library::EncodeEntry(def))));
    return *this;
  }
  // The members go in as one group under the key and keep the order of the list, which decides the
  // winner when several of them match.
  ProfileBuilder& SampledFloating(const SampleKey& key, const std::vector<PatternSpec>& members) {
    std::vector<library::PatternEntry> entries;
    for (const PatternSpec& m : members) entries.emplace_back(Keep(library::EncodeEntry(m)));
    profile_.sampledFloating.Insert(Keep({key.begin(), key.end()}), entries.data(), entries.size());
    return *this;
  }
  ProfileBuilder& SampledAnchored(const SampleKey& key, const std::vector<AnchoredSpec>& members) {
    std::vector<library::AnchoredEntry> entries;
    for (const AnchoredSpec& m : members) entries.emplace_back(Keep(library::EncodeEntry(m)));
    profile_.sampledAnchored.Insert(Keep({key.begin(), key.end()}), entries.data(), entries.size());
    return *this;
  }
  // Freezes on every call, not just the first. OneOfEach freezes while building and again each
  // time it is asked for the profile, so repeated freezing has to leave the search results
  // unchanged.
  const library::SignatureProfile& Frozen() {
    profile_.Freeze();
    return profile_;
  }

 private:
  // Growing a deque at its end never moves the elements already in it, so addresses handed out for
  // earlier entries stay good while later ones are added.
  const std::uint8_t* Keep(std::vector<std::uint8_t> bytes) { return storage_.emplace_back(std::move(bytes)).data(); }

  std::deque<std::vector<std::uint8_t>> storage_;
  library::SignatureProfile profile_;
};

// A file of `size` background bytes with pieces placed at offsets.
class File {
 public:
  // The background 0x11 is a control character that occurs in none of the texts or keys the tests
  // place, so it cannot complete one of them by accident.
  explicit File(std::size_t size) : bytes_(size, 0x11) {}
  File& Put(std::size_t offset, const std::string& text) { return Put(offset, text.data(), text.size()); }
  File& Put(std::size_t offset, const Pattern& p) { return Put(offset, p.data(), p.size()); }
  // Writes each key byte to its own sampling offset. A later Put that covers one of those offsets
  // would replace the key byte and the group would no longer be found, so pieces in keyed files
  // have to stay clear of them.
  File& Key(const SampleKey& key) {
    for (std::size_t i = 0; i < key.size(); ++i) bytes_.at(library::kSampleKeyOffsets[i]) = key[i];
    return *this;
  }
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

 private:
  // Pieces overwrite what is there, so the order of calls matters: Put(1000, kA).Put(1005, "!")
  // spoils one byte of a pattern already placed. The file never grows; at() throws if a piece
  // would pass the end.
  File& Put(std::size_t offset, const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < size; ++i) bytes_.at(offset + i) = p[i];
    return *this;
  }
  std::vector<std::uint8_t> bytes_;
};

std::string Match(const library::SignatureProfile& profile, const File& file) {
  const std::vector<std::uint8_t>& bytes = file.Bytes();
  // An exact-size copy, so reading past the end trips the sanitizer.
  const std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
  const char* name = MatchSignatures(profile, copy.data(), static_cast<std::uint32_t>(copy.size()));
  return name ? name : "<none>";
}

struct Case {
  const char* what;
  File file;
  const char* expected;
};

// A mismatch does not stop the remaining cases, and the trace tells which one failed. Match
// returns a std::string, so names are compared by content, not by pointer.
void ExpectCases(const library::SignatureProfile& profile, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Match(profile, c.file), c.expected);
  }
}

const Pattern kP = PatternOf("floating-P-");
const Pattern kQ = PatternOf("member-Q--");
// Shares its first eight characters with kQ, so the two can only be told apart by comparing
// further than that.
const Pattern kQ2 = PatternOf("member-Q2-");
const Pattern kA = PatternOf("anchored-A");
const Pattern kR = PatternOf("member-R--");
const SampleKey kKey = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5};

// A profile with one signature of every table kind.
const library::SignatureProfile& OneOfEach() {
  // Built on first use and never deleted, so the profile holds for all tests that share it, in
  // whatever order they run.
  static ProfileBuilder* const builder = [] {
    auto* b = new ProfileBuilder;
    b->Floating(kP, "floating")
        .Anchored(kA, 1000, "anchored")
        .SampledFloating(kKey, {{0, kQ, "sampledFloating"}})
        .SampledAnchored(kKey, {{0, kR, 2000, "sampledAnchored"}})
        .Frozen();
    return b;
  }();
  return builder->Frozen();
}

// The limit is 16384 bytes: one byte less and the plain sets are searched, from there on only the
// groups whose key the file carries. Each side also holds pieces that would match under the other
// rule, to show that the two do not mix.
TEST(SignatureMatcherTest, SizeClassDecidesTheTablesConsulted) {
  ExpectCases(OneOfEach(), {
      {"small: floating pattern", File(16383).Put(10, kP), "floating"},
      {"small: anchored pattern", File(16383).Put(1000, kA), "anchored"},
      {"small: sampled groups are not consulted", File(16383).Key(kKey).Put(10, kQ).Put(2000, kR), "<none>"},
      {"large: sampled floating member", File(16384).Key(kKey).Put(10, kQ), "sampledFloating"},
      {"large: sampled anchored member", File(16384).Key(kKey).Put(2000, kR), "sampledAnchored"},
      {"large: plain sets are never consulted", File(16384).Key(kKey).Put(10, kP).Put(1000, kA), "<none>"},
      {"large, key absent: nothing, though the plain patterns are there",
       File(20000).Put(10, kP).Put(1000, kA).Put(2000, kR).Put(200, kQ), "<none>"},
      {"large, key one byte off", File(16384).Key({0xA1, 0xA2, 0xA3, 0xA4, 0xA6}).Put(10, kQ), "<none>"},
  });
}

// The last permitted start is 3051 in both size classes. In a small file the 64-byte pattern must
// also fit, but it may touch the end: start 36 in a 100-byte file gives 36 + 64 = 100 and still
// matches.
TEST(SignatureMatcherTest, FloatingPatternsOnlyStartInTheWindow) {
  ExpectCases(OneOfEach(), {
      {"small: start 3051", File(4000).Put(3051, kP), "floating"},
      {"small: start 3052", File(4000).Put(3052, kP), "<none>"},
      {"small: pattern ends at the last byte", File(100).Put(36, kP), "floating"},
      {"small: file of exactly 64 bytes", File(64).Put(0, kP), "floating"},
      {"small: file of 63 bytes", File(63).Put(0, "floating-P-floating-P-floating-P"), "<none>"},
      {"large: member at start 3051", File(16384).Key(kKey).Put(3051, kQ), "sampledFloating"},
      {"large: member at start 3052", File(16384).Key(kKey).Put(3052, kQ), "<none>"},
  });
}

// Anchored patterns need offset + 64 to be less than L, the file length, which is one byte
// stricter than the rule for floating patterns and byte runs.
TEST(SignatureMatcherTest, AnchoredPatternsMustEndBeforeTheLastByte) {
  ProfileBuilder large;
  // 16320 + 64 is 16384, the smallest large file, so the end rule can be tested right where the
  // size class begins.
  large.SampledAnchored(kKey, {{0, kR, 16320, "sampledAnchored"}});
  ExpectCases(OneOfEach(), {
      {"1000 + 64 = L", File(1064).Put(1000, kA), "<none>"},
      {"1000 + 64 = L - 1", File(1065).Put(1000, kA), "anchored"},
      {"one byte off its offset", File(2000).Put(1001, kA), "<none>"},
      {"a middle byte differs", File(2000).Put(1000, kA).Put(1005, "!"), "<none>"},
      {"large: a member's middle byte differs", File(16384).Key(kKey).Put(10, kQ).Put(15, "!"), "<none>"},
  });
  ExpectCases(large.Frozen(), {
      {"large: 16320 + 64 = L", File(16384).Key(kKey).Put(16320, kR), "<none>"},
      {"large: 16320 + 64 = L - 1", File(16385).Key(kKey).Put(16320, kR), "sampledAnchored"},
  });
}

TEST(SignatureMatcherTest, AnchoredWalksStopAndSkipNegativeOffsets) {
  ProfileBuilder small;
  // Offsets are signed, so -5 must be skipped rather than converted to a huge unsigned position,
  // and skipping it must not end the walk before the entry at 0.
  small.Anchored(kA, -5, "negative").Anchored(kR, 0, "at zero").Anchored(kQ, 500, "at 500");
  ExpectCases(small.Frozen(), {
      {"negative offset never matches; zero does", File(600).Put(0, kR), "at zero"},
      {"lower offset wins", File(600).Put(0, kR).Put(500, kQ), "at zero"},
      {"later offset", File(600).Put(500, kQ), "at 500"},
      {"tiny file: nothing is read past its end", File(60), "<none>"},
  });

  // Members keep file order, not offset order: a member that does not fit
  // ends the walk, even though a later member would match.
  ProfileBuilder large;
  // In a 20000-byte file the walk skips -1, then meets 30000 + 64 = 30064, which does not fit, and
  // ends before the member at 100. A 30065-byte file is the shortest in which the second member
  // fits.
  large.SampledAnchored(kKey, {{0, kA, -1, "negative"}, {0, kQ, 30000, "beyond"}, {0, kR, 100, "at 100"}});
  ProfileBuilder skip;
  // The same list without the member at 30000, which shows that the negative offset alone does not
  // end the walk.
  skip.SampledAnchored(kKey, {{0, kA, -1, "negative"}, {0, kR, 100, "at 100"}});
  ExpectCases(large.Frozen(), {
      {"member beyond L stops the list", File(20000).Key(kKey).Put(100, kR), "<none>"},
      {"it fits a longer file", File(30065).Key(kKey).Put(30000, kQ), "beyond"},
  });
  ExpectCases(skip.Frozen(), {{"negative member skipped, next tried", File(16384).Key(kKey).Put(100, kR), "at 100"}});
}

TEST(SignatureMatcherTest, FirstMatchInSearchOrderNamesTheFile) {
  ProfileBuilder b;
  // P is inserted before A, yet A wins when it starts earlier: plain floating patterns are ranked
  // by position in the file. Sampled members are ranked by their place in the list instead, so Q
  // at 3000 beats Q2 at 5.
  b.Floating(kP, "P").Floating(kA, "A").SampledFloating(kKey, {{0, kQ, "Q"}, {0, kQ2, "Q2"}}).ByteRun(4, "run", "run");
  ExpectCases(b.Frozen(), {
      {"lowest floating start wins", File(1000).Put(50, kA).Put(200, kP), "A"},
      {"byte runs come before floating patterns", File(1000).Put(100, kP).Put(4, "run"), "run"},
      {"byte runs are checked in large files", File(16384).Key(kKey).Put(10, kQ).Put(4, "run"), "run"},
      // A member is tried at every position before the next member.
      {"first member wins over an earlier position", File(16384).Key(kKey).Put(5, kQ2).Put(3000, kQ), "Q"},
      {"second member", File(16384).Key(kKey).Put(5, kQ2), "Q2"},
  });
}

TEST(SignatureMatcherTest, ByteRunsWalkInOrderAndStopAtTheFirstMisfit) {
  ProfileBuilder ordered;
  // Inserted out of order on purpose: the walk goes by offset and then by length, so "5" comes
  // before both runs at 10, and "abc" before "abcdef" although both match.
  ordered.ByteRun(10, "abcdef", "10 long").ByteRun(10, "abc", "10 short").ByteRun(5, "xy", "5").ByteRun(
      997, "end", "end");
  ExpectCases(ordered.Frozen(), {
      {"lower offset wins", File(1000).Put(5, "xy").Put(10, "abcdef"), "5"},
      {"equal offsets: the shorter run wins", File(1000).Put(10, "abcdef"), "10 short"},
      {"run ending exactly at L", File(1000).Put(997, "end"), "end"},
      {"run one byte past L is not tried", File(999).Put(997, "en"), "<none>"},
  });

  // (10, 5000 bytes) does not fit a 1000-byte file: the walk stops there and
  // never reaches (20, 2 bytes), though it would match.
  ProfileBuilder stop;
  // In 1000 bytes, 10 + 5000 does not fit and ends the walk. In 6000 bytes it fits but its bytes
  // differ, and a mere mismatch lets the walk go on to offset 20.
  stop.ByteRun(10, std::string(5000, 'z'), "long").ByteRun(20, "ok", "short");
  ProfileBuilder zero;
  // An empty run has nothing to compare, so only the fit decides: 1000 + 0 is within a 1000-byte
  // file but not within one of 999.
  zero.ByteRun(1000, "", "empty run");
  ExpectCases(stop.Frozen(), {
      {"stop at the first run that does not fit", File(1000).Put(20, "ok"), "<none>"},
      {"both fit a longer file", File(6000).Put(20, "ok"), "short"},
  });
  ExpectCases(zero.Frozen(), {
      {"empty run at offset L matches", File(1000), "empty run"},
      {"empty run past L does not", File(999), "<none>"},
  });
}

TEST(SignatureMatcherTest, SeveralSignaturesAtOneOffsetAreAllReachable) {
  // Entries sharing an offset (and, for runs, a length) form one group; the
  // file's bytes may equal any of them, or fall between or outside them.
  ProfileBuilder b;
  // Each kind is inserted middle, lowest, highest, so a lookup relying on insertion order would
  // miss some. In the cases below, 363 is 300 + 63, the last byte of the pattern.
  b.Anchored(PatternOf("Mid-anchored"), 300, "anchored mid")
      .Anchored(PatternOf("Low-anchored"), 300, "anchored low")
      .Anchored(PatternOf("Top-anchored"), 300, "anchored top")
      .ByteRun(20, "mmm", "run mid")
      .ByteRun(20, "ccc", "run low")
      .ByteRun(20, "xxx", "run top");
  ExpectCases(b.Frozen(), {
      {"anchored, lowest", File(1000).Put(300, PatternOf("Low-anchored")), "anchored low"},
      {"anchored, middle", File(1000).Put(300, PatternOf("Mid-anchored")), "anchored mid"},
      {"anchored, highest", File(1000).Put(300, PatternOf("Top-anchored")), "anchored top"},
      {"anchored, between two", File(1000).Put(300, PatternOf("Mid-anchoreX")), "<none>"},
      {"anchored, last byte differs", File(1000).Put(300, PatternOf("Low-anchored")).Put(363, "!"), "<none>"},
      {"anchored, a middle byte differs", File(1000).Put(300, PatternOf("Low-anchored")).Put(305, "!"), "<none>"},
      {"run, lowest", File(100).Put(20, "ccc"), "run low"},
      {"run, middle", File(100).Put(20, "mmm"), "run mid"},
      {"run, highest", File(100).Put(20, "xxx"), "run top"},
      {"run, below all", File(100).Put(20, "aaa"), "<none>"},
      {"run, above all", File(100).Put(20, "zzz"), "<none>"},
      {"run, between", File(100).Put(20, "ppp"), "<none>"},
  });
}

TEST(SignatureMatcherTest, ByteRunOffsetNearTheTopOfTheRangeDoesNotWrap) {
  ProfileBuilder b;
  // In 32 bits, 0xFFFFFFFF + 2 wraps to 1, which would seem to fit a 100-byte file and lead to a
  // read far outside it.
  b.ByteRun(0xFFFFFFFFu, "ab", "wrapped");
  ExpectCases(b.Frozen(), {{"offset + length overflows 32 bits", File(100).Put(0, "ab"), "<none>"}});
}

TEST(SignatureMatcherTest, EmptyProfileAndEmptyFileFindNothing) {
  library::SignatureProfile empty;
  empty.Freeze();
  EXPECT_EQ(Match(empty, File(20000)), "<none>");
  // With length 0 the data pointer may be null, so the matcher has to return before it reads a
  // sample key or any pattern byte.
  EXPECT_EQ(MatchSignatures(OneOfEach(), nullptr, 0), nullptr);
}

}  // namespace
}  // namespace vexa::scan
