// CItemRepair's dispatch on "Type": only the three kinds are repaired.
#include <gtest/gtest.h>

#include "tests/repair/host_item.h"
#include "tests/repair/repair_fixture.h"

namespace vexa::test {
namespace {

TEST(ItemRepairDispatch, ItemsOfNoKnownTypeAreNotRepaired) {
  HostItem typeThree, noType, textType;
  // Each item would be a complete open-command repair but for its "Type": an unknown number, none
  // at all, or "0" as text, which is not converted to the number 0.
  typeThree.Integer("Type", 3).Integer("Root", 0).Text("Key", "x").Integer("SubType", 2);
  noType.Integer("Root", 0).Text("Key", "x").Integer("SubType", 2);
  textType.Text("Type", "0").Integer("Root", 0).Text("Key", "x").Integer("SubType", 2);
  EXPECT_EQ(Repair(&typeThree), E_NOTIMPL);
  EXPECT_EQ(Repair(&noType), E_NOTIMPL);
  EXPECT_EQ(Repair(&textType), E_NOTIMPL);
  EXPECT_EQ(Repair(nullptr), E_POINTER);
  // A wrong dispatch to the registry repair would have created this key.
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "x"));
}

}  // namespace
}  // namespace vexa::test
