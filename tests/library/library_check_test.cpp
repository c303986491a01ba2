/*
 * Builds small signature libraries in memory, damages some of them and compares the checker's
 * verdict word for word. Each image goes through Check, and LibraryProblem turns the result into
 * the compared text, so the offsets and block counts in the messages are tested too. The last test
 * reads the result's total and flags directly.
 */
#include "library/library_check.h"

#include <gtest/gtest.h>

#include "tests/library/library_fixture.h"

namespace vexa::library {
namespace {

using test::ByteRun;
using test::Floating;

LibraryCheck Check(const std::vector<std::uint8_t>& bytes) { return CheckLibraryBytes(bytes.data(), bytes.size()); }

// Two blocks, a flagged byte run in each: the shape a cut can hurt.
LibraryImage TwoBlocks() {
  LibraryWriter w;
  w.Header(1, "two", "d").ByteRuns({ByteRun(0, "FIRST", "First", 1)}).NextBlock().ByteRuns(
      {ByteRun(0, "SECOND", "Second", 1)});
  return w.Build();
}

TEST(LibraryCheck, WholeOrWhereItBreaks) {
  const LibraryImage whole = TwoBlocks();
  std::vector<std::uint8_t> cut = whole.bytes;
  // Shortens only the second block: its declared length no longer fits, while the first block
  // still loads.
  cut.resize(cut.size() - 4);
  std::vector<std::uint8_t> trailing = whole.bytes;
  trailing.insert(trailing.end(), {'j', 'u', 'n', 'k'});
  // Ends inside the first block, so the break is reported at offset 0 and no block loads.
  std::vector<std::uint8_t> twenty(whole.bytes.begin(), whole.bytes.begin() + 20);
  LibraryWriter headerOnly;
  headerOnly.Header(1, "no entries", "d");
  LibraryWriter overrun;
  overrun.FloatingPatterns({Floating("one", "One")}, 3);  // declares three, holds one
  // A bad length is reported at the start of its block, not where the bytes run out.
  const std::string second = std::to_string(whole.blockOffsets[1]);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::string problem;  // empty: loads whole and adds signatures
  } cases[] = {
      {"whole", whole.bytes, ""},
      {"cut by 4", cut,
       "does not load whole: bad block length at offset " + second +
           "; the rest of the file is ignored (only its first block loads)"},
      {"bytes after the last block", trailing,
       "does not load whole: block without magic at offset " + std::to_string(whole.bytes.size()) +
           "; the rest of the file is ignored (only its first 2 blocks load)"},
      {"cut to 20 bytes", twenty,
       "does not load whole: bad block length at offset 0; the rest of the file is ignored (no block loads)"},
      {"empty", {}, "not a signature library"},
      {"header only", headerOnly.Build().bytes, "adds no signatures: it holds none"},
      {"record past the end", overrun.Build().bytes,
       "damaged: record runs past the end of the file at offset 8; the engine loads nothing of it"},  // its marker
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const LibraryCheck check = Check(c.bytes);
    EXPECT_EQ(LibraryProblem(check), c.problem);
    // A library without entries has a problem text yet loads whole; rfind from position 0 matches
    // "adds no" only as a prefix.
    EXPECT_EQ(check.LoadsWhole(), c.problem.empty() || c.problem.rfind("adds no", 0) == 0);
  }
}

// What the host compares the engine's Total and chosen profile against.
TEST(LibraryCheck, TotalAndFlaggedEntriesAreTheLoadersOwn) {
  const LibraryCheck two = Check(TwoBlocks().bytes);
  // One run from each block, so the second block must be counted too.
  EXPECT_EQ(two.total, 2);
  EXPECT_TRUE(two.flagged);
  LibraryWriter full;
  full.FloatingPatterns({Floating("a", "A"), Floating("b", "B")}).ByteRuns({ByteRun(0, "MZ", "R")});
  const LibraryCheck fullOnly = Check(full.Build().bytes);
  // Two floating patterns and one byte run, 2 + 1: the total spans record kinds.
  EXPECT_EQ(fullOnly.total, 3);
  EXPECT_TRUE(fullOnly.added);
  EXPECT_FALSE(fullOnly.flagged);
}

}  // namespace
}  // namespace vexa::library
