/*
 * Puts the registry keys and ini files that the startup checks read into a known state, and cleans
 * up afterwards. RunKeyValues opens three keys and deletes their values both on creation and on
 * destruction. StartupIniFiles saves what it finds, clears it, and writes the saved state back
 * when destroyed. The optional values keep a missing entry or file apart from an empty one, so
 * each goes back as it was.
 */
#include "tests/checks/startup/startup_state.h"

#include <gtest/gtest.h>

#include "tests/checks/check_support.h"


namespace vexa::test {

namespace {

struct KeyPlace {
  HKEY root;
  const char* path;
};
// The order must match the RunKey enumerators, whose number is used as the index: HkcuRun is 2,
// the third row.
const KeyPlace kKeyPlaces[] = {
    {HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run"},
    {HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Runservices"},
    {HKEY_CURRENT_USER, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run"},
};

std::optional<std::string> WinIniEntry(const char* entry) {
  char buffer[4096];
  // The default "\x01" marks a missing entry. An entry that is present but empty gives length 0
  // and so returns an empty string, not nullopt.
  const DWORD length = GetProfileStringA("windows", entry, "\x01", buffer, sizeof buffer);
  if (length == 1 && buffer[0] == '\x01') return std::nullopt;
  return std::string(buffer, length);
}

void RestoreWinIniEntry(const char* entry, const std::optional<std::string>& value) {
  // A null value makes the profile function delete the entry, which restores one that was not
  // there.
  WriteProfileStringA("windows", entry, value ? value->c_str() : nullptr);
}

}  // namespace

std::string ReadFileText(const std::string& path) {
  platform::UniqueFile file(
      CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file) return std::string();
  std::string text;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr) && read > 0) text.append(buffer, read);
  return text;
}

bool WriteFileText(const std::string& path, const std::string& text) {
  platform::UniqueFile file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  DWORD written = 0;
  // A short write counts as failure too.
  return file && WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
         written == text.size();
}

RunKeyValues::RunKeyValues() {
  for (int i = 0; i < 3; ++i) {
    // EXPECT is used because a fatal ASSERT returns from the function, which a constructor does
    // not allow.
    EXPECT_EQ(RegCreateKeyExA(kKeyPlaces[i].root, kKeyPlaces[i].path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              keys_[i].put(), nullptr),
              ERROR_SUCCESS)
        << kKeyPlaces[i].path;
  }
  EmptyAll();
}

RunKeyValues::~RunKeyValues() { EmptyAll(); }

void RunKeyValues::EmptyAll() const {
  for (const platform::UniqueRegKey& key : keys_) {
    char name[16384];
    for (;;) {
      DWORD chars = sizeof name;
      // Index 0 is read each time because deleting a value moves the others down; a rising index
      // would skip some. The size is reset for each call, which overwrites it with the length of
      // the name found.
      if (RegEnumValueA(key.get(), 0, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      // Leaving on a failed delete prevents an endless loop over the same value.
      if (RegDeleteValueA(key.get(), name) != ERROR_SUCCESS) break;
    }
  }
}

void RunKeyValues::Set(RunKey key, const std::string& name, const std::string& text) const {
  // The extra byte is the terminating NUL: "FOO.EXE" is stored as 8 bytes.
  SetRaw(key, name, REG_SZ, std::string(text.c_str(), text.size() + 1));
}

// Stores exactly the bytes and type given, so a test can also write text without a NUL or a value
// that is not a string.
void RunKeyValues::SetRaw(RunKey key, const std::string& name, DWORD type, const std::string& bytes) const {
  ASSERT_EQ(RegSetValueExA(keys_[static_cast<int>(key)].get(), name.c_str(), 0, type,
                           reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size())),
            ERROR_SUCCESS)
      << name;
}

// Both entries are saved in the initialiser list, before the body deletes them.
StartupIniFiles::StartupIniFiles() : load_(WinIniEntry("load")), run_(WinIniEntry("run")) {
  const std::string path = WindowsFolder() + "\\system.ini";
  // The file is looked for first because ReadFileText returns an empty string for a missing file
  // as well.
  if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) systemIni_ = ReadFileText(path);
  WriteProfileStringA("windows", "load", nullptr);
  WriteProfileStringA("windows", "run", nullptr);
  RemoveSystemIni();
}

StartupIniFiles::~StartupIniFiles() {
  RestoreWinIniEntry("load", load_);
  RestoreWinIniEntry("run", run_);
  if (systemIni_) {
    SetSystemIni(*systemIni_);
  } else {
    RemoveSystemIni();
  }
}

void StartupIniFiles::SetWinIni(const char* entry, const std::string& value) const {
  ASSERT_TRUE(WriteProfileStringA("windows", entry, value.c_str())) << entry;
}

void StartupIniFiles::SetSystemIni(const std::string& content) const {
  ASSERT_TRUE(WriteFileText(WindowsFolder() + "\\system.ini", content));
}

// The result is ignored, so a file that is already missing is no error.
void StartupIniFiles::RemoveSystemIni() const { DeleteFileA((WindowsFolder() + "\\system.ini").c_str()); }

// Joins the raw file and both entries into one string, so a single comparison shows a change in
// either view.
std::string StartupIniFiles::WinIniState() const {
  return ReadFileText(WindowsFolder() + "\\win.ini") + "\nload=" + WinIniEntry("load").value_or("(none)") +
         "\nrun=" + WinIniEntry("run").value_or("(none)");
}

}  // namespace vexa::test
