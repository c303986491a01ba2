// Memory running out at every allocation of a load in turn: the load fails
// cleanly (or nothing is listed when even the buffer could not be had), and
// the tables keep exactly what the earlier file gave them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <new>

#include "tests/library/library_fixture.h"

namespace {

// Allocations left before the next one fails; negative: never fail.
long g_allocationsLeft = -1;

}  // namespace

// Replaces the allocator of the whole test program. With a limit of 3, three allocations succeed
// and the fourth throws; the counter then stays at 0, so later ones fail too, including those made
// while cleaning up, until the test resets it. A size of 0 asks malloc for one byte, since
// malloc(0) may return null, which would look like exhaustion here.
void* operator new(std::size_t n) {
  if (g_allocationsLeft == 0) throw std::bad_alloc();
  if (g_allocationsLeft > 0) --g_allocationsLeft;
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
// Shares the same counter, but has to turn the exception into null because it is noexcept.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return operator new(n);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
// The memory comes from malloc, so the matching forms of delete must all end in free. Freeing does
// not raise the allowance.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace vexa::library {
namespace {

using test::Anchored;
using test::ByteRun;
using test::Floating;
using test::FloatingName;
using test::Group;
using test::Key;

TEST(LibraryLoadOutOfMemory, EveryFailingAllocationLeavesTheEarlierFileIntact) {
  LibraryWriter first;
  first.FloatingPatterns({Floating("keep", "Keep", 1)})
      .AnchoredPatterns({Anchored("keep", 8, "KeepA")})
      .ByteRuns({ByteRun(4, "KEEP", "KeepR")})
      .SampledFloatingGroups({Group(Key("KEEP1"), {Floating("m", "KeepM", 1)})});
  const LibraryImage firstImage = first.Build();

  std::vector<PatternSpec> many;
  // The flags alternate 0 and 1, so 20 of the 40 patterns also go into the flagged profile and
  // failures can fall in the filling of either one.
  for (int i = 0; i < 40; ++i) many.push_back(Floating("p" + std::to_string(i), "P", static_cast<std::uint8_t>(i & 1)));
  LibraryWriter second;
  second.Header(2, "second", "d").FloatingPatterns(many);
  for (int i = 0; i < 20; ++i)
    second.AnchoredPatterns({Anchored("a" + std::to_string(i), static_cast<std::int16_t>(i), "A", 1)})
        .ByteRuns({ByteRun(static_cast<std::uint32_t>(i), "r" + std::to_string(i), "R", 1)});
  second.SampledFloatingGroups({Group(Key("NEW01"), {Floating("g", "G", 1)})});
  const LibraryImage secondImage = second.Build();

  bool succeeded = false;
  // Each round allows one allocation more than the last and ends with the first load that gets
  // through. The upper bound stops the loop if that does not happen.
  for (long failAt = 0; !succeeded && failAt < 100000; ++failAt) {
    SCOPED_TRACE("allocation " + std::to_string(failAt));
    // A new state each round keeps one failed load from affecting the next; the first file is
    // loaded while allocations are still unlimited.
    LibraryState state;
    ASSERT_TRUE(test::Load(state, firstImage, "first").added);
    g_allocationsLeft = failAt;
    bool listed = true;
    ParseOutcome out;
    try {
      out = test::Load(state, secondImage, "second");
    } catch (const std::bad_alloc&) {
      listed = false;  // the buffer or the list itself could not grow
    }
    // Must come before the checks, as they build strings and gtest itself allocates.
    g_allocationsLeft = -1;

    const ProfilePair& p = state.Profiles();
    EXPECT_EQ(FloatingName(p.full, "keep"), "Keep");
    EXPECT_EQ(FloatingName(p.flagged, "keep"), "Keep");
    // An anchored lookup works within one offset's group, so the group for offset 8 has to be
    // found first.
    AnchoredEntry kept;
    for (const auto& g : p.full.anchored.Offsets())
      if (g.offset == 8) kept = p.full.anchored.Find(g, PatternOf("keep").data());
    ASSERT_TRUE(kept);
    EXPECT_STREQ(kept.Name(), "KeepA");
    // The walks' filters were rebuilt too: they still lead to the kept entries.
    std::vector<std::uint8_t> file(100, '.');
    // The run fills bytes 4 to 7 and the pattern starts at 8, so the two do not overlap and one
    // buffer serves both walks.
    const Pattern keep = PatternOf("keep");
    std::copy(keep.begin(), keep.end(), file.begin() + 8);
    std::copy_n("KEEP", 4, file.begin() + 4);
    const AnchoredEntry walkedTo = p.full.anchored.FirstMatch(file.data(), static_cast<std::uint32_t>(file.size()));
    EXPECT_TRUE(walkedTo && std::string(walkedTo.Name()) == "KeepA");
    const ByteRunEntry runTo = p.full.byteRuns.FirstMatch(file.data(), static_cast<std::uint32_t>(file.size()));
    EXPECT_TRUE(runTo && std::string(runTo.Name()) == "KeepR");
    EXPECT_EQ(test::MemberNames(p.full.sampledFloating, Key("KEEP1")), (std::vector<std::string>{"KeepM"}));
    succeeded = listed && out.added;
    if (succeeded) {
      // 40 new patterns and the kept one make 41. The 20 new runs have offsets of their own, and
      // "r4" shares offset 4 with "KEEP" but not its length, so there are 21 groups.
      EXPECT_EQ(p.full.floating.Size(), 41u);
      EXPECT_EQ(p.full.byteRuns.Groups().size(), 21u);
    } else {
      EXPECT_EQ(state.Files().size(), 1u);
      EXPECT_EQ(p.full.floating.Size(), 1u);
      // The first file's anchored entry has flag 0 and the second's all have flag 1, so a single
      // leftover would show here.
      EXPECT_EQ(p.flagged.anchored.Size(), 0u);
      EXPECT_EQ(p.full.anchored.Offsets().size(), 1u);
      EXPECT_EQ(p.full.byteRuns.Groups().size(), 1u);
      EXPECT_FALSE(p.full.sampledFloating.Contains(Key("NEW01").data()));
    }
  }
  // Without this, a load that still failed at the loop's bound would pass unnoticed.
  EXPECT_TRUE(succeeded);
}

}  // namespace
}  // namespace vexa::library
