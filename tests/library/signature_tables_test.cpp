// The read side the matcher relies on: walk orders and their groupings, and
// exact lookups that neither miss an entry nor answer a near miss.
#include "library/signature_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>

#include "tests/library/library_fixture.h"

namespace vexa::library {
namespace {

using test::Anchored;
using test::Floating;
using test::Load;
using test::ByteRun;

TEST(AnchoredPatternSet, OffsetsAscendSignedAndEachFindsOnlyItsOwnPatterns) {
  LibraryState state;
  LibraryWriter a, b;
  a.AnchoredPatterns({Anchored("late", 100, "L1"), Anchored("neg", -5, "N"), Anchored("zero", 0, "Z")});
  b.AnchoredPatterns({Anchored("also", 100, "L2"), Anchored("max", 32767, "M"), Anchored("zero", 1, "Z1")});
  ASSERT_TRUE(Load(state, a, "a").added);
  ASSERT_TRUE(Load(state, b, "b").added);  // the second file merges into the walk order
  const AnchoredPatternSet& set = state.Profiles().full.anchored;

  std::vector<int> offsets, counts;
  for (const auto& g : set.Offsets()) {
    offsets.push_back(g.offset);
    counts.push_back(static_cast<int>(g.count));
  }
  EXPECT_EQ(offsets, (std::vector<int>{-5, 0, 1, 100, 32767}));
  EXPECT_EQ(counts, (std::vector<int>{1, 1, 1, 2, 1}));
  std::vector<std::string> walk;
  for (AnchoredEntry e : set.InWalkOrder()) walk.push_back(e.Name());
  EXPECT_EQ(walk, (std::vector<std::string>{"N", "Z", "Z1", "L2", "L1", "M"})) << "\"also\" sorts before \"late\"";

  const auto& at100 = set.Offsets()[3];
  EXPECT_STREQ(set.Find(at100, PatternOf("late").data()).Name(), "L1");
  EXPECT_STREQ(set.Find(at100, PatternOf("also").data()).Name(), "L2");
  EXPECT_FALSE(set.Find(at100, PatternOf("zero").data())) << "a pattern of another offset";
  Pattern nearMiss = PatternOf("late");
  nearMiss[31] ^= 1;
  EXPECT_FALSE(set.Find(at100, nearMiss.data()));
}

TEST(ByteRunSet, GroupsFollowOffsetThenLengthAndRunsCompareUnsigned) {
  LibraryState state;
  LibraryWriter w;
  w.ByteRuns({ByteRun(10, "AB", "AB"), ByteRun(10, "A", "A"), ByteRun(5, "XYZ", "XYZ"), ByteRun(10, "\x80\x01", "High"),
              ByteRun(10, "\x7F\x01", "Low"), ByteRun(0, "", "Empty"), ByteRun(0xFFFFFFF0u, "far", "Far")});
  ASSERT_TRUE(Load(state, w).added);
  const ByteRunSet& set = state.Profiles().full.byteRuns;

  std::vector<std::pair<std::uint32_t, int>> groups;
  for (const auto& g : set.Groups()) groups.emplace_back(g.offset, g.length);
  EXPECT_EQ(groups, (std::vector<std::pair<std::uint32_t, int>>{{0, 0}, {5, 3}, {10, 1}, {10, 2}, {0xFFFFFFF0u, 3}}));
  std::vector<std::string> walk;
  for (ByteRunEntry e : set.InWalkOrder()) walk.push_back(e.Name());
  EXPECT_EQ(walk, (std::vector<std::string>{"Empty", "XYZ", "A", "AB", "Low", "High", "Far"}));

  const auto& tenTwo = set.Groups()[3];
  EXPECT_EQ(tenTwo.count, 3u);
  const std::uint8_t high[] = {0x80, 0x01}, other[] = {'A', 'C'};
  EXPECT_STREQ(set.Find(tenTwo, high).Name(), "High");
  EXPECT_STREQ(set.Find(tenTwo, reinterpret_cast<const std::uint8_t*>("AB")).Name(), "AB");
  EXPECT_FALSE(set.Find(tenTwo, other));
  EXPECT_STREQ(set.Find(set.Groups()[0], other).Name(), "Empty") << "a run of length 0 equals any bytes";
}

// Within a group, lookups first compare each entry's first four key bytes:
// entries that share them, and the extreme values of those bytes, must still
// be told apart by the rest of their bytes.
TEST(WalkOrderedSets, EntriesSharingTheirFirstFourBytesAreToldApart) {
  const std::vector<std::pair<std::string, std::string>> entries = {
      {std::string(4, '\0') + "A", "Low"}, {"MZPEa", "Pa"}, {"MZPEb", "Pb"}, {"MZPEc", "Pc"}, {"\xFF\xFF\xFF\xFFZ", "High"}};
  const std::vector<std::string> misses = {"MZPEd", "MZPE`", "MZPDa", "LZPEa", std::string(4, '\0') + "B",
                                           "\xFF\xFF\xFF\xFFY", "\xFF\xFF\xFF\xFE" "Z"};
  LibraryState state;
  LibraryWriter w;
  std::vector<AnchoredSpec> anchored;
  std::vector<ByteRunSpec> runs;
  for (const auto& [bytes, name] : entries) {
    anchored.push_back(Anchored(bytes, 40, name));
    runs.push_back(ByteRun(7, bytes, name));
  }
  w.AnchoredPatterns(anchored).ByteRuns(runs);
  ASSERT_TRUE(Load(state, w).added);
  const AnchoredPatternSet& anchoredSet = state.Profiles().full.anchored;
  const ByteRunSet& runSet = state.Profiles().full.byteRuns;
  ASSERT_EQ(anchoredSet.Offsets().size(), 1u);
  ASSERT_EQ(runSet.Groups().size(), 1u);

  const auto bytesOf = [](const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); };
  const auto nameOf = [](auto entry) { return entry ? std::string(entry.Name()) : std::string("(none)"); };
  for (const auto& [bytes, name] : entries) {
    EXPECT_EQ(nameOf(anchoredSet.Find(anchoredSet.Offsets()[0], PatternOf(bytes).data())), name);
    EXPECT_EQ(nameOf(runSet.Find(runSet.Groups()[0], bytesOf(bytes))), name);
  }
  for (const std::string& bytes : misses) {
    EXPECT_FALSE(anchoredSet.Find(anchoredSet.Offsets()[0], PatternOf(bytes).data())) << bytes;
    EXPECT_FALSE(runSet.Find(runSet.Groups()[0], bytesOf(bytes))) << bytes;
  }
}

// The walks exactly as they read: every entry in walk order.
const char* PlainRunWalk(const ByteRunSet& set, const std::vector<std::uint8_t>& file) {
  for (ByteRunEntry e : set.InWalkOrder()) {
    if (e.Offset() + static_cast<std::uint64_t>(e.Length()) > file.size()) return nullptr;
    if (std::equal(e.Run(), e.Run() + e.Length(), file.begin() + e.Offset())) return e.Name();
  }
  return nullptr;
}
const char* PlainAnchoredWalk(const AnchoredPatternSet& set, const std::vector<std::uint8_t>& file) {
  for (AnchoredEntry e : set.InWalkOrder()) {
    if (e.Offset() + 64 >= static_cast<std::int64_t>(file.size())) return nullptr;
    if (e.Offset() >= 0 && std::equal(e.Pattern(), e.Pattern() + kPatternLength, file.begin() + e.Offset())) return e.Name();
  }
  return nullptr;
}
template <typename Entry>
std::string NameOf(Entry e) {
  return e ? e.Name() : "(none)";
}

// Many entries on few offsets and few byte values, so that offsets hold one
// to dozens of entries (fingerprints in the slot or in buckets), keys share
// their first bytes, short runs share offsets with long ones, and files end
// at, inside and just past entries. FirstMatch must answer what walking
// every entry does, in both profiles, after each of two files.
TEST(WalkOrderedSets, FirstMatchAnswersWhatWalkingEveryEntryDoes) {
  std::mt19937 random(7);
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const auto letter = [&] { return static_cast<std::uint8_t>("ab\xFF"[pick(3)]); };
  LibraryState state;
  std::vector<ByteRunSpec> allRuns;
  std::vector<AnchoredSpec> allAnchored;
  for (int file = 0; file < 2; ++file) {
    std::vector<ByteRunSpec> runs;
    std::vector<AnchoredSpec> anchored;
    for (int i = 0; i < 400; ++i) {
      // Offsets 0..5 crowd (dozens each), 6..40 hold a few, 41..44 only
      // runs shorter than four bytes, which no fingerprint covers and which
      // files ending there still fit; such runs also mix with longer ones
      // from offset 20 on.
      const int where = pick(6);
      const std::uint32_t offset = static_cast<std::uint32_t>(where < 2 ? pick(6) : where < 5 ? 6 + pick(35) : 41 + pick(4));
      const bool shortRun = offset > 40 || (offset >= 20 && pick(4) == 0);
      std::vector<std::uint8_t> run(static_cast<std::size_t>(shortRun ? pick(4) : 4 + pick(5)));
      for (auto& b : run) b = letter();
      runs.push_back({static_cast<std::uint8_t>(pick(2)), offset, run, "R" + std::to_string(file) + "." + std::to_string(i)});
      Pattern p;
      p.fill('a');
      for (int k : {0, 1, 2, 3, 30, 60, 61, 62, 63}) p[static_cast<std::size_t>(k)] = letter();
      const auto at = static_cast<std::int16_t>(pick(3) == 0 ? pick(4) - 2 : pick(40));
      anchored.push_back({static_cast<std::uint8_t>(pick(2)), p, at, "A" + std::to_string(file) + "." + std::to_string(i)});
    }
    runs.push_back({1, 60000, std::vector<std::uint8_t>(65535, 'a'), "Longest" + std::to_string(file)});
    LibraryWriter w;
    w.ByteRuns(runs).AnchoredPatterns(anchored);
    ASSERT_TRUE(Load(state, w, "f" + std::to_string(file)).added);
    allRuns.insert(allRuns.end(), runs.begin(), runs.end());
    allAnchored.insert(allAnchored.end(), anchored.begin(), anchored.end());

    for (const SignatureProfile* profile : {&state.Profiles().full, &state.Profiles().flagged}) {
      int found = 0;
      for (int n = 0; n < 2000; ++n) {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(pick(16) == 0 ? 125535 + pick(3) : pick(130)));
        for (auto& b : bytes) b = pick(4) == 0 ? letter() : 'a';
        // Plant an entry where it belongs, sometimes cut short by the end.
        if (!bytes.empty() && pick(2) == 0) {
          const ByteRunSpec& r = allRuns[static_cast<std::size_t>(pick(static_cast<int>(allRuns.size())))];
          for (std::size_t k = 0; k < r.run.size() && r.offset + k < bytes.size(); ++k) bytes[r.offset + k] = r.run[k];
        }
        if (!bytes.empty() && pick(2) == 0) {
          const AnchoredSpec& a = allAnchored[static_cast<std::size_t>(pick(static_cast<int>(allAnchored.size())))];
          for (std::size_t k = 0; k < 64 && a.offset >= 0 && a.offset + k < bytes.size(); ++k) bytes[a.offset + k] = a.pattern[k];
        }
        // An exact-size copy, so reading past the end trips the sanitizer.
        const std::vector<std::uint8_t> file(bytes);
        const auto length = static_cast<std::uint32_t>(file.size());
        const char* plainRun = PlainRunWalk(profile->byteRuns, file);
        ASSERT_EQ(NameOf(profile->byteRuns.FirstMatch(file.data(), length)), plainRun ? plainRun : "(none)")
            << "length " << length;
        const char* plainAnchored = PlainAnchoredWalk(profile->anchored, file);
        ASSERT_EQ(NameOf(profile->anchored.FirstMatch(file.data(), length)), plainAnchored ? plainAnchored : "(none)")
            << "length " << length;
        found += (plainRun != nullptr) + (plainAnchored != nullptr);
      }
      EXPECT_GT(found, 1000) << "the files must hit entries often, or the comparison proves little";
    }
  }
}

// The last offsets of a file hold too few bytes for a fingerprint: runs
// shorter than four bytes that end at or before the end must still be
// found there, and nothing may be read past the end to rule them out.
TEST(ByteRunSet, ShortRunsAtTheLastOffsetsAreFoundWithoutReadingPastTheEnd) {
  LibraryState state;
  LibraryWriter w;
  w.ByteRuns({ByteRun(0, "abcd", "Head"), ByteRun(7, "q", "One"), ByteRun(8, "yz", "Two"), ByteRun(10, "", "None")});
  ASSERT_TRUE(Load(state, w).added);
  const ByteRunSet& set = state.Profiles().full.byteRuns;
  struct Case {
    std::string bytes;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"abcd", "Head"},         // a run of four that is the whole file
      {"abc", "(none)"},        // the walk stops at the first run: it needs four bytes
      {"-bcd...q", "One"},      // the last byte
      {"-bcd...-yz", "Two"},    // ends exactly at the end
      {"-bcd...-y", "(none)"},  // needs one byte more: the walk stops there
      {"-bcd...-yq", "None"},   // a run of no bytes at offset L
  };
  for (const Case& c : cases) {
    // Exactly the file's bytes on the heap, so a read past them trips ASan.
    const std::unique_ptr<std::uint8_t[]> file(new std::uint8_t[c.bytes.size()]);
    std::memcpy(file.get(), c.bytes.data(), c.bytes.size());
    EXPECT_EQ(NameOf(set.FirstMatch(file.get(), static_cast<std::uint32_t>(c.bytes.size()))), c.expected) << c.bytes;
  }
}

// The window scan computes its hashes ahead of its lookups: positions near
// the start, at the distance it runs ahead and at the last start count.
TEST(FloatingPatternSet, WindowScanFindsTheLowestStartBelowTheCount) {
  LibraryState state;
  LibraryWriter w;
  w.FloatingPatterns({Floating("first", "First"), Floating("second", "Second")});
  ASSERT_TRUE(Load(state, w).added);
  const FloatingPatternSet& set = state.Profiles().full.floating;
  for (const std::uint32_t at : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 3051u}) {
    for (const std::uint32_t starts : {at, at + 1, at + 2, at + 40}) {
      std::vector<std::uint8_t> file(at + 128 + starts, '.');
      const Pattern first = PatternOf("first"), second = PatternOf("second");
      std::copy(first.begin(), first.end(), file.begin() + at);
      std::copy(second.begin(), second.end(), file.begin() + at + 64);  // found only when first is not
      const std::string expected = at < starts ? "First" : "(none)";
      EXPECT_EQ(NameOf(set.FirstInWindow(file.data(), starts)), expected) << at << " " << starts;
      file[at + 10] ^= 1;
      EXPECT_EQ(NameOf(set.FirstInWindow(file.data(), starts)), at + 64 < starts ? "Second" : "(none)") << at << " " << starts;
    }
  }
}

TEST(FloatingPatternSet, FindsEveryEntryAndNoNearMissAmongMany) {
  std::mt19937 random(11);
  const auto randomPattern = [&] {
    PatternSpec s;
    for (auto& b : s.pattern) b = static_cast<std::uint8_t>(random());
    return s;
  };
  LibraryState state;
  std::vector<PatternSpec> all;
  for (int file = 0; file < 3; ++file) {
    std::vector<PatternSpec> entries;
    for (int i = 0; i < 9000; ++i) {
      PatternSpec s = randomPattern();
      s.name = "N" + std::to_string(all.size());
      entries.push_back(s);
      all.push_back(s);
    }
    LibraryWriter w;
    for (std::size_t i = 0; i < entries.size(); i += 3000)  // counts are 16-bit; several records
      w.FloatingPatterns(std::vector<PatternSpec>(entries.begin() + i, entries.begin() + i + 3000));
    ASSERT_TRUE(Load(state, w, "f" + std::to_string(file)).added);
  }
  const FloatingPatternSet& set = state.Profiles().full.floating;
  ASSERT_EQ(set.Size(), all.size());
  for (const PatternSpec& s : all) {
    const PatternEntry e = set.Find(s.pattern.data());
    ASSERT_TRUE(e) << s.name;
    ASSERT_EQ(e.Name(), s.name);
    // Same first and last eight bytes, one middle byte changed: the prefilter
    // lets it through, the table must not.
    Pattern near = s.pattern;
    near[32] ^= 0x40;
    ASSERT_FALSE(set.Find(near.data())) << s.name;
  }
  int misses = 0;
  for (int i = 0; i < 20000; ++i) misses += set.Find(randomPattern().pattern.data()) ? 0 : 1;
  EXPECT_EQ(misses, 20000);
}

}  // namespace
}  // namespace vexa::library
