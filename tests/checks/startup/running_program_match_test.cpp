/*
 * Checks which running programs meet which startup entries, and in what order the pairs reach the
 * callback. Both sides are reduced to a base name and compared as they stand, without changing
 * case. The order matters beyond this test, because the reports of a system check follow it.
 */
#include "checks/startup/running_program_match.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

namespace vexa::checks {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Pair = std::pair<std::size_t, std::size_t>;

// Records the pairs as (program index, entry index) in the order of the calls.
std::vector<Pair> Matches(const std::vector<std::string_view>& programs, const std::vector<std::string_view>& entries) {
  std::vector<Pair> seen;
  MatchRunningPrograms(programs, entries, text::CodePage::Gbk(),
                       [&](std::size_t p, std::size_t e) { seen.emplace_back(p, e); });
  return seen;
}

TEST(RunningProgramMatchTest, ProgramsAndEntriesFromTheLastToTheFirst) {
  const std::vector<std::string_view> programs = {"FOO.EXE", "BAR.EXE", "FOO.EXE"};
  const std::vector<std::string_view> entries = {"C:\\WINDOWS\\FOO.EXE", "D:\\BAR.EXE /S", "FOO.EXE", "BAZ.EXE"};
  // Program 2 meets entries 2 and 0, then program 1 meets entry 1, then program 0 meets 2 and 0
  // again. Repeated programs are not merged, and BAZ.EXE meets none.
  EXPECT_THAT(Matches(programs, entries), ElementsAre(Pair(2, 2), Pair(2, 0), Pair(1, 1), Pair(0, 2), Pair(0, 0)));
}

TEST(RunningProgramMatchTest, OnlyTheBaseNamesMeet) {
  // Lower- or mixed-case program names keep ".exe" in their base name and
  // meet no upper-cased entry.
  EXPECT_THAT(Matches({"foo.exe", "Foo.EXE"}, {"FOO.EXE", "C:\\FOO.EXE"}), IsEmpty());
  EXPECT_THAT(Matches({"RUNDLL32.EXE"}, {"C:\\WINDOWS\\RUNDLL32.EXE C:\\LIB\\X.DLL,ENTRY"}), IsEmpty())
      << "the file name part is X.DLL,ENTRY";
  EXPECT_THAT(Matches({"RUNDLL32.EXE"}, {"RUNDLL32.EXE X.DLL,ENTRY"}), ElementsAre(Pair(0, 0)));
  EXPECT_THAT(Matches({"FOO"}, {"FOO.EXE"}), ElementsAre(Pair(0, 0))) << "a program without .EXE";
  EXPECT_THAT(Matches({}, {"FOO.EXE"}), IsEmpty());
  EXPECT_THAT(Matches({"FOO.EXE"}, {}), IsEmpty());
}

TEST(RunningProgramMatchTest, AFailingTestEndsOnlyItsOwnPair) {
  std::vector<Pair> seen;
  MatchRunningPrograms({"A.EXE", "A.EXE"}, {"A.EXE", "A.EXE"}, text::CodePage::Gbk(), [&](std::size_t p, std::size_t e) {
    seen.emplace_back(p, e);
    // The pair is recorded before the throw, so (1, 1) and (0, 1) are seen, and entry 0 must still
    // follow each of them.
    if (e == 1) throw std::runtime_error("judgement failed");
  });
  EXPECT_THAT(seen, ElementsAre(Pair(1, 1), Pair(1, 0), Pair(0, 1), Pair(0, 0)));
}

}  // namespace
}  // namespace vexa::checks
