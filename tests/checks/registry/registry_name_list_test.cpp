/*
 * Checks how RegistryNameList reads the value names and subkey names of an open key. The tests
 * change the key through the fixture's own handle and read it through a separate RegistryKey, so
 * each read sees the registry's current state. A read replaces the earlier list, and a failed one
 * leaves it empty rather than partly filled. Replacements in the program's import slots capture
 * debugger output and produce failures between counting and enumerating.
 */
#include "checks/registry/registry_name_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/checks/registry/registry_fixture.h"
#include "tests/support/iat_patch.h"

namespace vexa::checks {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class RegistryNameListTest : public test::PrivateKeyTest {
 protected:
  // The base SetUp creates the key, so it has to run before the key can be opened here.
  void SetUp() override {
    test::PrivateKeyTest::SetUp();
    ASSERT_EQ(open_.Open(HKEY_CURRENT_USER, path().c_str()), ERROR_SUCCESS);
  }
  RegistryKey open_;
};

std::vector<std::string> g_debugLines;
void WINAPI RecordDebugLine(LPCSTR line) { g_debugLines.push_back(line); }

// Redirects the program's OutputDebugStringA calls into g_debugLines, which starts empty with each
// object. Check Active first: without the patch, an empty list of lines would prove nothing.
class DebugOutput {
 public:
  DebugOutput()
      : patch_(GetModuleHandleA(nullptr), "kernel32.dll", "OutputDebugStringA",
               reinterpret_cast<const void*>(&RecordDebugLine)) {
    g_debugLines.clear();
  }
  bool Active() const { return patch_.Active(); }

 private:
  test::IatPatch patch_;
};

TEST_F(RegistryNameListTest, ValueNamesInEnumerationOrder) {
  SetString("Zeta", "1");
  SetString("alpha", "2");
  SetString("\xD6\xD0\xCE\xC4\xD5\x5C", "3");  // GBK, with a trail byte equal to a backslash
  const DWORD number = 7;
  SetRaw("number", REG_DWORD, &number, sizeof number);
  RegistryNameList list;
  ASSERT_TRUE(list.ReadValueNames(open_));
  // The expected names come from a direct enumeration, so the test does not assume an order of its
  // own. The REG_DWORD value counts too, as names are listed whatever the type.
  std::vector<std::string> expected;
  char name[64];
  for (DWORD i = 0;; ++i) {
    // Set anew for each name, because the call replaces the capacity with the length of the name
    // it found.
    DWORD chars = sizeof name;
    if (RegEnumValueA(key(), i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    expected.emplace_back(name, chars);
  }
  EXPECT_EQ(list.Names(), expected);
  EXPECT_EQ(list.Count(), 4u);
}

TEST_F(RegistryNameListTest, KeyWithoutNamesGivesAnEmptyListAndNoOutput) {
  RegistryNameList list;
  SetString("old", "x");
  ASSERT_TRUE(list.ReadValueNames(open_));
  ASSERT_EQ(list.Count(), 1u);
  ASSERT_EQ(RegDeleteValueA(key(), "old"), ERROR_SUCCESS);
  EXPECT_TRUE(list.ReadValueNames(open_));
  EXPECT_THAT(list.Names(), IsEmpty()) << "a read replaces the list";

  DebugOutput debug;
  ASSERT_TRUE(debug.Active());
  // With no subkeys the read succeeds, and not even a count of 0 is printed.
  EXPECT_TRUE(list.ReadSubkeyNames(open_));
  EXPECT_THAT(list.Names(), IsEmpty());
  EXPECT_THAT(g_debugLines, IsEmpty());
}

TEST_F(RegistryNameListTest, SubkeyNamesAndTheirCountOnTheDebuggerOutput) {
  MakeSubkey("one");
  MakeSubkey("two");
  SetString("value", "not a subkey");
  DebugOutput debug;
  ASSERT_TRUE(debug.Active());
  RegistryNameList list;
  ASSERT_TRUE(list.ReadSubkeyNames(open_));
  EXPECT_THAT(list.Names(), ElementsAre("one", "two"));
  EXPECT_THAT(g_debugLines, ElementsAre("Number of subkeys: 2\n"));
}

TEST_F(RegistryNameListTest, SubkeyNameLongerThanTheBufferFailsTheWholeRead) {
  MakeSubkey("short");
  MakeSubkey(std::string(254, 'a'));
  RegistryNameList list;
  ASSERT_TRUE(list.ReadSubkeyNames(open_)) << "254 characters and the NUL fit";
  EXPECT_EQ(list.Count(), 2u);
  // With its NUL this name needs 256 characters, one more than the longest that fits. The two
  // shorter names are dropped along with it.
  MakeSubkey(std::string(255, 'b'));
  EXPECT_FALSE(list.ReadSubkeyNames(open_));
  EXPECT_THAT(list.Names(), IsEmpty());
}

// Counts the values, then removes one before they are enumerated.
HKEY g_shrinking = nullptr;
LONG WINAPI CountThenRemove(HKEY key, LPSTR cls, LPDWORD clsChars, LPDWORD reserved, LPDWORD subkeys,
                            LPDWORD maxSubkey, LPDWORD maxClass, LPDWORD values, LPDWORD maxValueName,
                            LPDWORD maxValue, LPDWORD security, PFILETIME lastWrite) {
  const LONG result = test::RealAdvapi<decltype(&RegQueryInfoKeyA)>("RegQueryInfoKeyA")(
      key, cls, clsChars, reserved, subkeys, maxSubkey, maxClass, values, maxValueName, maxValue, security, lastWrite);
  // Runs after the real count, so the caller is told of two values while one is left, and fetching
  // the second must fail.
  test::RealAdvapi<decltype(&RegDeleteValueA)>("RegDeleteValueA")(g_shrinking, "b");
  return result;
}
LONG WINAPI CannotCount(HKEY, LPSTR, LPDWORD, LPDWORD, LPDWORD, LPDWORD, LPDWORD, LPDWORD, LPDWORD, LPDWORD, LPDWORD,
                        PFILETIME) {
  // Leaves the output counts unset, so the caller has just the error code to go by.
  return ERROR_ACCESS_DENIED;
}

TEST_F(RegistryNameListTest, ValueRemovedBetweenCountingAndEnumeratingEmptiesTheList) {
  SetString("a", "1");
  SetString("b", "2");
  g_shrinking = key();
  test::IatPatch patch(GetModuleHandleA(nullptr), "advapi32.dll", "RegQueryInfoKeyA",
                       reinterpret_cast<const void*>(&CountThenRemove));
  ASSERT_TRUE(patch.Active());
  RegistryNameList list;
  EXPECT_FALSE(list.ReadValueNames(open_));
  EXPECT_THAT(list.Names(), IsEmpty());
}

TEST_F(RegistryNameListTest, KeyThatCannotBeCountedGivesAFailedRead) {
  SetString("a", "1");
  MakeSubkey("s");
  RegistryNameList list;
  // Fills the list first, so that finding it empty after the failure shows that the failed read
  // cleared it.
  ASSERT_TRUE(list.ReadValueNames(open_));
  test::IatPatch patch(GetModuleHandleA(nullptr), "advapi32.dll", "RegQueryInfoKeyA",
                       reinterpret_cast<const void*>(&CannotCount));
  ASSERT_TRUE(patch.Active());
  EXPECT_FALSE(list.ReadValueNames(open_));
  EXPECT_THAT(list.Names(), IsEmpty());
  EXPECT_FALSE(list.ReadSubkeyNames(open_));
  EXPECT_THAT(list.Names(), IsEmpty());
}

}  // namespace
}  // namespace vexa::checks
