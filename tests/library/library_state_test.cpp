// What loading files does to the tables and the library-wide values: the
// profile rules, duplicate keys, the counting of Total, and the failure rules.
#include "library/library_state.h"

#include <gtest/gtest.h>

#include "tests/library/library_fixture.h"

namespace vexa::library {
namespace {

using test::Anchored;
using test::Floating;
using test::FloatingName;
using test::Group;
using test::Key;
using test::Load;
using test::MemberNames;
using test::ByteRun;
using Names = std::vector<std::string>;

// The plain case the later tests build on: one entry raises Total by one, can be found by its
// bytes, and its file is listed under the path given.
TEST(LibraryLoad, OneFloatingEntryLoadsAndCounts) {
  LibraryState state;
  LibraryWriter w;
  w.FloatingPatterns({Floating("virus", "Trojan.A")});
  const ParseOutcome out = Load(state, w);
  EXPECT_TRUE(out.added);
  EXPECT_EQ(state.Values().total, 1);
  EXPECT_EQ(FloatingName(state.Profiles().full, "virus"), "Trojan.A");
  ASSERT_EQ(state.Files().size(), 1u);
  EXPECT_EQ(state.Files()[0].path, "a.lib");
}

// Flags of 1, 2, 0x80 and 0xFF all count as flagged, so the rule is "not zero" and not a test of
// one bit. The full profile takes entries whatever their flag.
TEST(LibraryLoad, ProfileFlagDecidesTheFlaggedProfileForEveryTable) {
  LibraryState state;
  LibraryWriter w;
  // Within the anchored and byte-run tables the two entries share offset and length, so the flag
  // alone decides which of them reaches the flagged profile.
  w.FloatingPatterns({Floating("f0", "F0", 0), Floating("f1", "F1", 1), Floating("f80", "F80", 0x80)})
      .AnchoredPatterns({Anchored("a0", 7, "A0", 0), Anchored("a1", 7, "A1", 2)})
      .ByteRuns({ByteRun(3, "r0", "R0", 0), ByteRun(3, "r1", "R1", 0xFF)});
  ASSERT_TRUE(Load(state, w).added);
  const SignatureProfile& full = state.Profiles().full;
  const SignatureProfile& flagged = state.Profiles().flagged;
  EXPECT_EQ(FloatingName(full, "f0"), "F0");
  EXPECT_EQ(FloatingName(flagged, "f0"), "");
  EXPECT_EQ(FloatingName(flagged, "f1"), "F1");
  EXPECT_EQ(FloatingName(flagged, "f80"), "F80");
  EXPECT_EQ(full.anchored.Size(), 2u);
  ASSERT_EQ(flagged.anchored.Size(), 1u);
  EXPECT_STREQ(flagged.anchored.InWalkOrder()[0].Name(), "A1");
  EXPECT_EQ(full.byteRuns.Size(), 2u);
  ASSERT_EQ(flagged.byteRuns.Size(), 1u);
  EXPECT_STREQ(flagged.byteRuns.InWalkOrder()[0].Name(), "R1");
  // Compares addresses, since Get has to hand out the profiles themselves and not copies.
  EXPECT_EQ(&state.Profiles().Get(ProfileId::Flagged), &flagged);
  EXPECT_EQ(&state.Profiles().Get(ProfileId::Full), &full);
}

TEST(LibraryLoad, DuplicateKeysKeepTheFirstEntryAndStillCount) {
  LibraryState state;
  LibraryWriter w;
  // An anchored key is the bytes together with the offset, so "p" at 9 and at 10 are two entries.
  // A run's key includes its length, so "MZ" and "MZP" at offset 1 do not collide.
  w.FloatingPatterns({Floating("same", "First"), Floating("same", "Second")})
      .AnchoredPatterns({Anchored("p", 9, "AFirst"), Anchored("p", 9, "ASecond"), Anchored("p", 10, "AOther")})
      .ByteRuns({ByteRun(1, "MZ", "RFirst"), ByteRun(1, "MZ", "RSecond"), ByteRun(1, "MZP", "RLonger")});
  ASSERT_TRUE(Load(state, w).added);
  LibraryWriter later;
  later.FloatingPatterns({Floating("same", "FromLaterFile")});
  Load(state, later, "b.lib");

  const SignatureProfile& full = state.Profiles().full;
  // Duplicates count: 2 + 3 + 3 from the first file and 1 from the second make 9, while the tables
  // hold just 1 + 2 + 2 entries.
  EXPECT_EQ(state.Values().total, 9);
  EXPECT_EQ(full.floating.Size(), 1u);
  EXPECT_EQ(FloatingName(full, "same"), "First");
  ASSERT_EQ(full.anchored.Size(), 2u);
  EXPECT_STREQ(full.anchored.InWalkOrder()[0].Name(), "AFirst");
  ASSERT_EQ(full.byteRuns.Size(), 2u);
  EXPECT_STREQ(full.byteRuns.InWalkOrder()[0].Name(), "RFirst");
}

TEST(LibraryLoad, GroupsByProfileEmptyAndDuplicateKeys) {
  LibraryState state;
  LibraryWriter w;
  // A group is entered or refused as a whole by its key. Members of a repeated group are not
  // merged into the one already there, which is why "Dup" turns up in neither profile.
  w.SampledFloatingGroups({
      Group(Key("KEY01"), {Floating("a", "A0", 0), Floating("b", "B1", 1), Floating("c", "C0", 0)}),
      Group(Key("EMPTY"), std::vector<PatternSpec>{}),
      Group(Key("NOFLG"), {Floating("d", "D0", 0)}),
      Group(Key("KEY01"), {Floating("e", "Dup", 1)}),  // key present: counted, unreachable
  });
  // The two kinds of sampled group have separate maps, so KEY01 here does not collide with the
  // floating KEY01.
  w.SampledAnchoredGroups({Group(Key("KEY01"), {Anchored("z", 4, "Z1", 1)})});
  ASSERT_TRUE(Load(state, w).added);
  LibraryWriter later;
  later.SampledFloatingGroups({Group(Key("NOFLG"), {Floating("f", "LaterFull", 0), Floating("g", "LaterFlagged", 1)})});
  Load(state, later, "b.lib");

  const ProfilePair& p = state.Profiles();
  // In order: the three members of KEY01, none of EMPTY, one of NOFLG, one of the repeated KEY01,
  // one anchored member, and two from the later file.
  EXPECT_EQ(state.Values().total, 3 + 0 + 1 + 1 + 1 + 2);
  EXPECT_EQ(MemberNames(p.full.sampledFloating, Key("KEY01")), (Names{"A0", "B1", "C0"}));
  EXPECT_EQ(MemberNames(p.flagged.sampledFloating, Key("KEY01")), (Names{"B1"}));
  EXPECT_TRUE(p.full.sampledFloating.Contains(Key("EMPTY").data()));
  EXPECT_TRUE(MemberNames(p.full.sampledFloating, Key("EMPTY")).empty());
  // A group enters the flagged map only if it has a flagged member, so an empty group exists in
  // the full map alone.
  EXPECT_FALSE(p.flagged.sampledFloating.Contains(Key("EMPTY").data()));
  // The full map keeps the earlier group; the flagged map had no group under
  // the key, so the later group's flagged members enter it.
  EXPECT_EQ(MemberNames(p.full.sampledFloating, Key("NOFLG")), (Names{"D0"}));
  EXPECT_EQ(MemberNames(p.flagged.sampledFloating, Key("NOFLG")), (Names{"LaterFlagged"}));
  EXPECT_EQ(MemberNames(p.full.sampledAnchored, Key("KEY01")), (Names{"Z1"}));
  EXPECT_FALSE(p.full.sampledFloating.Contains(Key("ABSNT").data()));
}

TEST(LibraryLoad, TotalCountsDeclaredEntriesAndHeadersAloneAddNothing) {
  LibraryState state;
  LibraryWriter headerOnly;
  headerOnly.Header(20040601, "\xB2\xA1\xB6\xBE", "2004-06-01");  // "病毒"
  const ParseOutcome out = Load(state, headerOnly);
  EXPECT_FALSE(out.added);
  EXPECT_EQ(state.Values().version, 20040601);
  EXPECT_EQ(state.Values().description, "\xB2\xA1\xB6\xBE");
  EXPECT_EQ(state.Values().releaseDate, "2004-06-01");
  EXPECT_EQ(state.Files().size(), 1u) << "a file that adds nothing stays listed";

  LibraryWriter emptyRecords;
  // The header is written after the records here and still sets the values, and a record declaring
  // no entries is accepted.
  emptyRecords.FloatingPatterns({}).SampledFloatingGroups({Group(Key("EMPTY"), std::vector<PatternSpec>{})}).Header(2, "second", "d2");
  EXPECT_FALSE(Load(state, emptyRecords, "b.lib").added) << "a group without members raises nothing";
  EXPECT_EQ(state.Values().version, 2) << "the last header read wins";
  EXPECT_EQ(state.Values().total, 0);
}

TEST(LibraryLoad, FailureInTheSecondBlockDropsTheFileAndItsEntries) {
  LibraryState state;
  LibraryWriter good;
  good.FloatingPatterns({Floating("keep", "Kept")}).SampledFloatingGroups({Group(Key("GOOD1"), {Floating("m", "M")})});
  ASSERT_TRUE(Load(state, good, "good.lib").added);

  LibraryWriter bad;
  // The first block is sound and puts an entry into four tables before the second one fails, so
  // there is something in each of them to take back.
  bad.Header(5, "bad", "d")
      .FloatingPatterns({Floating("lost", "Lost", 1)})
      .AnchoredPatterns({Anchored("lost", 3, "Lost")})
      .ByteRuns({ByteRun(0, "lost", "Lost")})
      .SampledFloatingGroups({Group(Key("BAD01"), {Floating("x", "X")})})
      .NextBlock()
      .FloatingPatterns({Floating("more", "More")}, 3);  // declares three, the file ends after one
  const ParseOutcome out = Load(state, bad, "bad.lib");
  EXPECT_TRUE(out.read.Failed());
  EXPECT_FALSE(out.added) << "nothing of the file stays, so it added nothing";

  ASSERT_EQ(state.Files().size(), 1u);
  EXPECT_EQ(state.Files()[0].path, "good.lib");
  const ProfilePair& p = state.Profiles();
  EXPECT_EQ(FloatingName(p.full, "keep"), "Kept");
  EXPECT_EQ(FloatingName(p.full, "lost"), "");
  EXPECT_EQ(FloatingName(p.flagged, "lost"), "");
  EXPECT_EQ(FloatingName(p.full, "more"), "");
  // The good file has no anchored patterns or runs, so the tables must be empty again, down to the
  // offsets and groups that the walks go through.
  EXPECT_EQ(p.full.anchored.Size(), 0u);
  EXPECT_TRUE(p.full.anchored.Offsets().empty());
  EXPECT_TRUE(p.full.byteRuns.Groups().empty());
  EXPECT_FALSE(p.full.sampledFloating.Contains(Key("BAD01").data()));
  EXPECT_EQ(MemberNames(p.full.sampledFloating, Key("GOOD1")), (Names{"M"}));
  // Header values and the counts reached stay.
  EXPECT_EQ(state.Values().version, 5);
  // The good file gives 2, for its pattern and its group member. The bad file's first block gives
  // 1 + 1 + 1 + 1, and its second adds the declared 3 although only one entry is present, for a
  // total of 9.
  EXPECT_EQ(state.Values().total, 2 + 1 + 1 + 1 + 1 + 3);
  // The same path may be tried again, and the good file still answers.
  EXPECT_FALSE(state.IsListed("bad.lib"));
}

// Damage to a block's frame ends the load without a failure, unlike a record cut short inside a
// block: the file stays listed and the first block's entry can still be found.
TEST(LibraryLoad, QuietEndsKeepWhatEarlierBlocksAdded) {
  const auto twoBlocks = [] {
    LibraryWriter w;
    w.FloatingPatterns({Floating("one", "One")}).NextBlock().FloatingPatterns({Floating("two", "Two")});
    return w.Build();
  };
  struct Case {
    const char* what;
    void (*damage)(LibraryImage&);
  };
  // A length of 10 is no multiple of the four-byte word, and dropping the last 4 bytes makes the
  // second block claim more than the file holds. The lambdas capture nothing, so they convert to
  // plain function pointers.
  const Case cases[] = {
      {"second block without magic", [](LibraryImage& i) { BreakMagic(i, 1); }},
      {"second block length not whole words", [](LibraryImage& i) { SetBlockLength(i, 1, 10); }},
      {"second block past the end", [](LibraryImage& i) { i.bytes.resize(i.bytes.size() - 4); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Built anew for each case because `damage` changes the image in place.
    LibraryImage image = twoBlocks();
    c.damage(image);
    LibraryState state;
    EXPECT_TRUE(Load(state, image).added);
    EXPECT_EQ(state.Files().size(), 1u);
    EXPECT_EQ(FloatingName(state.Profiles().full, "one"), "One");
    EXPECT_EQ(FloatingName(state.Profiles().full, "two"), "");
  }
}

// With the first block's magic broken nothing is read at all, and an empty file may come with a
// null pointer. Neither counts as a failure, so both paths stay in the list.
TEST(LibraryLoad, FilesThatAddNothingStayListed) {
  LibraryState state;
  LibraryWriter w;
  w.FloatingPatterns({Floating("x", "X")});
  LibraryImage badMagic = w.Build();
  BreakMagic(badMagic, 0);
  EXPECT_FALSE(Load(state, badMagic, "magic.lib").added);
  EXPECT_FALSE(state.LoadBytes("empty.lib", nullptr, 0).added);
  EXPECT_TRUE(state.IsListed("magic.lib"));
  EXPECT_TRUE(state.IsListed("empty.lib"));
  EXPECT_FALSE(state.IsListed("EMPTY.lib")) << "paths compare byte for byte";
  EXPECT_EQ(state.Values().total, 0);
}

TEST(LibraryLoad, UnloadEmptiesTablesAndListButKeepsTheValues) {
  LibraryState state;
  LibraryWriter w;
  // The pattern's flag of 1 puts it in both profiles, so the checks after the unload cover the
  // clearing of each.
  w.Header(9, "d", "r").FloatingPatterns({Floating("x", "X", 1)}).ByteRuns({ByteRun(0, "MZ", "R")});
  ASSERT_TRUE(Load(state, w).added);
  state.Unload();
  EXPECT_TRUE(state.Files().empty());
  EXPECT_EQ(FloatingName(state.Profiles().full, "x"), "");
  EXPECT_EQ(FloatingName(state.Profiles().flagged, "x"), "");
  EXPECT_TRUE(state.Profiles().full.byteRuns.Groups().empty());
  EXPECT_EQ(state.Values().total, 2);
  EXPECT_EQ(state.Values().version, 9);

  // Two entries are counted per load and the unload does not reset Total, so the second load takes
  // it from 2 to 4.
  ASSERT_TRUE(Load(state, w).added) << "the same path loads again after an unload";
  EXPECT_EQ(state.Values().total, 4);
  EXPECT_EQ(FloatingName(state.Profiles().full, "x"), "X");
}

}  // namespace
}  // namespace vexa::library
