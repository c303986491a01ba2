/*
 * Checks RegistryKey against a private key in the real registry. Reads are tested on values the
 * fixture stored raw, and the sizes and types RegistryKey writes are checked through the Windows
 * API itself, so a mistake made alike in reading and writing would still show. Where the registry
 * cannot be made to give a certain answer, or the arguments of a call matter, the test program's
 * import slot for the advapi32 function is pointed at a replacement. The last test covers the
 * numeric root constants and needs no key.
 */
#include "checks/registry/registry_key.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/checks/registry/registry_fixture.h"
#include "tests/support/iat_patch.h"

namespace vexa::checks {
namespace {

using RegistryKeyTest = test::PrivateKeyTest;

// One stored value and what QueryText must make of it. The capacity goes in through the same
// variable that brings the size back, and the size is 0 after a failure.
struct QueryCase {
  const char* label;
  DWORD type;
  std::string data;  // the stored bytes exactly
  DWORD capacity;
  LONG result;
  DWORD size;         // the caller's size afterwards
  std::string text;   // the text read, when result is 0
};

TEST_F(RegistryKeyTest, QueryTextAcceptsOnlyTextThatEndsInsideItsData) {
  // Sizes count the NUL: "C:\APP.EXE" has 10 characters and gives 11, and "abc" exactly fills a
  // capacity of 4. The strings are built with explicit lengths, since a plain conversion would
  // stop at the first NUL.
  const QueryCase cases[] = {
      {"plain text", REG_SZ, std::string("C:\\APP.EXE\0", 11), 64, ERROR_SUCCESS, 11, "C:\\APP.EXE"},
      {"expandable text stays unexpanded", REG_EXPAND_SZ, std::string("%SystemRoot%\\x.exe\0", 19), 64, ERROR_SUCCESS,
       19, "%SystemRoot%\\x.exe"},
      {"GBK text", REG_SZ, std::string("C:\\\xD5\x5C.EXE\0", 10), 64, ERROR_SUCCESS, 10, "C:\\\xD5\x5C.EXE"},
      {"no data reads as empty text", REG_SZ, std::string(), 64, ERROR_SUCCESS, 0, ""},
      {"exactly the capacity", REG_SZ, std::string("abc\0", 4), 4, ERROR_SUCCESS, 4, "abc"},
      {"number", REG_DWORD, std::string("\x01\x00\x00\x00", 4), 64, ERROR_INVALID_DATA, 0, ""},
      {"bytes", REG_BINARY, std::string("ab\0", 3), 64, ERROR_INVALID_DATA, 0, ""},
      {"text list", REG_MULTI_SZ, std::string("a\0\0", 3), 64, ERROR_INVALID_DATA, 0, ""},
      {"longer than the buffer", REG_SZ, std::string("abcdef\0", 7), 4, ERROR_MORE_DATA, 0, ""},
  };
  RegistryKey key;
  ASSERT_EQ(key.Open(HKEY_CURRENT_USER, path().c_str()), ERROR_SUCCESS);
  for (const QueryCase& c : cases) {
    SCOPED_TRACE(c.label);
    SetRaw("v", c.type, c.data.data(), static_cast<DWORD>(c.data.size()));
    char buffer[64];
    // Filled with nonzero bytes, so that a NUL found afterwards was put there by the call. This
    // matters most for the value without data, where the registry delivers no byte and the text
    // must still end.
    std::memset(buffer, 0xBD, sizeof buffer);
    DWORD size = c.capacity;
    EXPECT_EQ(key.QueryText("v", buffer, &size), c.result);
    EXPECT_EQ(size, c.size);
    if (c.result == ERROR_SUCCESS) {
      EXPECT_STREQ(buffer, c.text.c_str());
    }
  }
}

// Some systems deliver stored text without its NUL as it is; this one adds
// the NUL where the buffer has room. Both must end as a terminated text or a
// failure.
LONG WINAPI DeliverUnterminated(HKEY, LPCSTR, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size) {
  *type = REG_SZ;
  // Copies the ten characters without looking at the caller's capacity, so the buffer must hold at
  // least ten bytes. A null buffer means a size query and gets just the type and the size.
  if (data != nullptr) std::memcpy(data, "C:\\APP.EXE", 10);
  *size = 10;
  return ERROR_SUCCESS;
}

TEST_F(RegistryKeyTest, TextWithoutItsNulIsNeverReadUnterminated) {
  SetRaw("v", REG_SZ, "C:\\APP.EXE", 10);
  RegistryKey key;
  ASSERT_EQ(key.Open(HKEY_CURRENT_USER, path().c_str()), ERROR_SUCCESS);
  // Ten bytes hold the text but not a NUL, eleven hold both exactly, and 64 leave room to spare.
  for (DWORD capacity : {10u, 11u, 64u}) {
    SCOPED_TRACE(capacity);
    char buffer[64];
    std::memset(buffer, 0xBD, sizeof buffer);
    DWORD size = capacity;
    // Either outcome is accepted, because it depends on whether the system adds the NUL. A success
    // must report 11 bytes, the added NUL included.
    if (key.QueryText("v", buffer, &size) == ERROR_SUCCESS) {
      EXPECT_EQ(size, 11u);
      EXPECT_STREQ(buffer, "C:\\APP.EXE");
    } else {
      EXPECT_EQ(size, 0u);
    }
  }
  // From here on the outcome is fixed: the replacement delivers no NUL even though the buffer has
  // room, and QueryText must refuse the text.
  test::IatPatch patch(GetModuleHandleA(nullptr), "advapi32.dll", "RegQueryValueExA",
                       reinterpret_cast<const void*>(&DeliverUnterminated));
  ASSERT_TRUE(patch.Active());
  char buffer[64];
  DWORD size = sizeof buffer;
  EXPECT_EQ(key.QueryText("v", buffer, &size), ERROR_INVALID_DATA);
  EXPECT_EQ(size, 0u);
}

TEST_F(RegistryKeyTest, QueryTextOfAMissingValueOrWithoutBuffer) {
  // A null name stands for the key's default value, here and in QueryText.
  SetString(nullptr, "default");
  RegistryKey key;
  ASSERT_EQ(key.Open(HKEY_CURRENT_USER, path().c_str()), ERROR_SUCCESS);
  DWORD size = 16;
  char buffer[16];
  EXPECT_EQ(key.QueryText("absent", buffer, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(size, 0u);

  // Without a buffer, a capacity of 0 is no error: the call succeeds and tells the size needed, 7
  // characters and the NUL. A real buffer that is too small gives ERROR_MORE_DATA instead.
  size = 0;
  EXPECT_EQ(key.QueryText(nullptr, nullptr, &size), ERROR_SUCCESS) << "a size query of the default value";
  EXPECT_EQ(size, 8u);
  size = sizeof buffer;
  EXPECT_EQ(key.QueryText(nullptr, buffer, &size), ERROR_SUCCESS);
  EXPECT_STREQ(buffer, "default");
}

TEST_F(RegistryKeyTest, OpenKeepsTheHeldKeyUntilAnotherOpens) {
  MakeSubkey("first");
  MakeSubkey("second");
  RegistryKey first;
  ASSERT_EQ(first.Create(HKEY_CURRENT_USER, Sub("first").c_str()), ERROR_SUCCESS);
  ASSERT_EQ(first.SetText("where", "first"), ERROR_SUCCESS);

  RegistryKey key;
  ASSERT_EQ(key.Open(HKEY_CURRENT_USER, Sub("first").c_str()), ERROR_SUCCESS);
  // A bare copy of the handle value, which does not keep the key open; it serves to tell later
  // whether that handle was closed.
  const HKEY held = key.Handle();
  EXPECT_EQ(key.Open(HKEY_CURRENT_USER, Sub("missing").c_str()), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key.Handle(), held);
  char text[16];
  DWORD size = sizeof text;
  EXPECT_EQ(key.QueryText("where", text, &size), ERROR_SUCCESS) << "the first key is still usable";
  EXPECT_STREQ(text, "first");

  ASSERT_EQ(key.Open(HKEY_CURRENT_USER, Sub("second").c_str()), ERROR_SUCCESS);
  size = sizeof text;
  EXPECT_EQ(key.QueryText("where", text, &size), ERROR_FILE_NOT_FOUND) << "now the second key is held";
  DWORD values = 0;
  // Uses the old handle on purpose after its key was replaced. The second key was opened while the
  // first was still held, so the new handle cannot have taken over the old value.
  EXPECT_EQ(RegQueryInfoKeyA(held, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_INVALID_HANDLE)
      << "the first handle was closed";

  EXPECT_EQ(key.Close(), ERROR_SUCCESS);
  EXPECT_FALSE(key.IsOpen());
  EXPECT_EQ(key.Close(), ERROR_SUCCESS) << "nothing held";
}

TEST_F(RegistryKeyTest, CreateMakesMissingParentsAndTellsTheDisposition) {
  RegistryKey key;
  DWORD disposition = 0;
  // Neither a, a\b nor a\b\c exists yet, and one call makes them all. The same call again finds
  // the key and reports it as opened.
  ASSERT_EQ(key.Create(HKEY_CURRENT_USER, Sub("a\\b\\c").c_str(), &disposition), ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  ASSERT_EQ(key.Create(HKEY_CURRENT_USER, Sub("a\\b\\c").c_str(), &disposition), ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  EXPECT_EQ(key.Create(HKEY_CURRENT_USER, Sub("a\\b\\c").c_str()), ERROR_SUCCESS) << "no place for the disposition";
}

TEST_F(RegistryKeyTest, SetTextWritesTheTextWithItsNul) {
  RegistryKey key;
  ASSERT_EQ(key.Open(HKEY_CURRENT_USER, path().c_str()), ERROR_SUCCESS);
  ASSERT_EQ(key.SetText("empty", ""), ERROR_SUCCESS);
  ASSERT_EQ(key.SetText("expand", "%windir%\\a.exe", REG_EXPAND_SZ), ERROR_SUCCESS);
  DWORD type = 0;
  DWORD size = 0;
  // Asked of the registry directly. Empty text still takes one byte for its NUL, and
  // "%windir%\a.exe" below takes 14 + 1 = 15, stored unexpanded.
  ASSERT_EQ(RegQueryValueExA(key.Handle(), "empty", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(size, 1u);
  ASSERT_EQ(RegQueryValueExA(key.Handle(), "expand", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_EXPAND_SZ));
  EXPECT_EQ(size, 15u);
}

TEST_F(RegistryKeyTest, SetKeyTextCreatesTheKeyAndReportsTheFirstFailure) {
  // The text comes before the value name in this call; a null name writes the default value.
  ASSERT_EQ(RegistryKey::SetKeyText(HKEY_CURRENT_USER, Sub("new\\key").c_str(), "C:\\X.EXE", "name"), ERROR_SUCCESS);
  RegistryKey key;
  ASSERT_EQ(key.Open(HKEY_CURRENT_USER, Sub("new\\key").c_str()), ERROR_SUCCESS);
  char text[16];
  DWORD size = sizeof text;
  ASSERT_EQ(key.QueryText("name", text, &size), ERROR_SUCCESS);
  EXPECT_STREQ(text, "C:\\X.EXE");

  ASSERT_EQ(RegistryKey::SetKeyText(HKEY_CURRENT_USER, Sub("new\\key").c_str(), "default", nullptr), ERROR_SUCCESS);
  size = sizeof text;
  ASSERT_EQ(key.QueryText(nullptr, text, &size), ERROR_SUCCESS);
  EXPECT_STREQ(text, "default");

  // The value is no open key, so the key cannot be created, and that failure must come back to the
  // caller.
  EXPECT_NE(RegistryKey::SetKeyText(reinterpret_cast<HKEY>(0x1234), "x", "y", "z"), ERROR_SUCCESS);
}

REGSAM g_requested = 0;
// Notes the rights and passes the call on. RealAdvapi fetches the function from advapi32 itself,
// not through the patched import slot, so the replacement does not call itself.
LONG WINAPI RecordingOpen(HKEY parent, LPCSTR path, DWORD options, REGSAM rights, PHKEY out) {
  g_requested = rights;
  return test::RealAdvapi<decltype(&RegOpenKeyExA)>("RegOpenKeyExA")(parent, path, options, rights, out);
}
LONG WINAPI RecordingCreate(HKEY parent, LPCSTR path, DWORD reserved, LPSTR cls, DWORD options, REGSAM rights,
                            LPSECURITY_ATTRIBUTES security, PHKEY out, LPDWORD disposition) {
  g_requested = rights;
  return test::RealAdvapi<decltype(&RegCreateKeyExA)>("RegCreateKeyExA")(parent, path, reserved, cls, options, rights, security, out, disposition);
}

TEST_F(RegistryKeyTest, KeysAreAskedForWithReadAndWriteRights) {
  test::IatPatch open(GetModuleHandleA(nullptr), "advapi32.dll", "RegOpenKeyExA",
                      reinterpret_cast<const void*>(&RecordingOpen));
  test::IatPatch create(GetModuleHandleA(nullptr), "advapi32.dll", "RegCreateKeyExA",
                        reinterpret_cast<const void*>(&RecordingCreate));
  ASSERT_TRUE(open.Active() && create.Active());
  RegistryKey key;
  g_requested = 0;
  ASSERT_EQ(key.Open(HKEY_CURRENT_USER, path().c_str()), ERROR_SUCCESS);
  // KEY_READ (0x20019) combined with KEY_WRITE (0x20006) gives 0x2001F.
  EXPECT_EQ(g_requested, static_cast<REGSAM>(0x2001F));
  // Cleared again so that the value left by Open cannot satisfy the check on Create.
  g_requested = 0;
  ASSERT_EQ(key.Create(HKEY_CURRENT_USER, Sub("made").c_str()), ERROR_SUCCESS);
  EXPECT_EQ(g_requested, static_cast<REGSAM>(0x2001F));
}

TEST(RegistryRootsTest, RootsTravelAsTheirSignedHandleValues) {
  // Written as a subtraction because 2147483648 does not fit a 32-bit int, so its negative cannot
  // be written as one int literal. The value is 0x80000000 read as signed.
  EXPECT_EQ(kRootClassesRoot, -2147483647 - 1);
  EXPECT_EQ(kRootCurrentUser, -2147483647);
  EXPECT_EQ(kRootLocalMachine, -2147483646);
  EXPECT_EQ(RootHandle(kRootLocalMachine), HKEY_LOCAL_MACHINE);
  EXPECT_EQ(RootHandle(kRootCurrentUser), HKEY_CURRENT_USER);
  EXPECT_EQ(RootHandle(kRootClassesRoot), HKEY_CLASSES_ROOT);
}

}  // namespace
}  // namespace vexa::checks
