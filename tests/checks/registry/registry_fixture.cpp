/*
 * Gives a test its own key under HKEY_CURRENT_USER, with writes that bypass the code under test.
 */
#include "tests/checks/registry/registry_fixture.h"

#include <shlwapi.h>

namespace vexa::test {

void PrivateKeyTest::SetUp() {
  static int counter = 0;
  path_ = "Software\\vexa-tests\\registry-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
  // Process ids are reused, so a run that ended early may have left a key of this name; it goes
  // with its subkeys.
  SHDeleteKeyA(HKEY_CURRENT_USER, path_.c_str());
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key_.put(),
                            nullptr),
            ERROR_SUCCESS);
}

void PrivateKeyTest::TearDown() {
  // The handle is closed first, so that the key is not deleted while still open here.
  key_.reset();
  SHDeleteKeyA(HKEY_CURRENT_USER, path_.c_str());
}

void PrivateKeyTest::SetRaw(const char* name, DWORD type, const void* data, DWORD size) const {
  ASSERT_EQ(RegSetValueExA(key_.get(), name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
}

void PrivateKeyTest::SetString(const char* name, const std::string& text) const {
  // The size counts the NUL: "abc" is stored as 4 bytes.
  SetRaw(name, REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1));
}

void PrivateKeyTest::MakeSubkey(const std::string& name) const {
  platform::UniqueRegKey sub;
  ASSERT_EQ(RegCreateKeyExA(key_.get(), name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, sub.put(), nullptr),
            ERROR_SUCCESS);
}

}  // namespace vexa::test
