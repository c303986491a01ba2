/*
 * Reads the names under a key by asking for their number first and then fetching index 0 up to
 * that number into one reused buffer. Values and subkeys share this path and differ in the
 * enumeration call, the buffer size and the debugger note. Failures, running out of memory
 * included, come back as false with an empty list.
 */
#include "checks/registry/registry_name_list.h"

#include <cstdio>
#include <new>

namespace vexa::checks {

namespace {

constexpr DWORD kClassNameChars = 260;
constexpr DWORD kValueNameChars = 16383;  // terminating NUL included
constexpr DWORD kSubkeyNameChars = 255;   // terminating NUL included

enum class NameKind { Values, Subkeys };

// The number of values or subkeys; false when the key cannot tell.
bool CountNames(HKEY key, NameKind kind, DWORD* count) {
  char className[kClassNameChars];
  DWORD classChars = kClassNameChars;
  DWORD subkeys = 0;
  DWORD values = 0;
  if (RegQueryInfoKeyA(key, className, &classChars, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                       nullptr, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  *count = kind == NameKind::Values ? values : subkeys;
  return true;
}

LONG EnumerateName(HKEY key, NameKind kind, DWORD index, char* name, DWORD* nameChars) {
  if (kind == NameKind::Values) return RegEnumValueA(key, index, name, nameChars, nullptr, nullptr, nullptr, nullptr);
  FILETIME lastWrite;
  return RegEnumKeyExA(key, index, name, nameChars, nullptr, nullptr, nullptr, &lastWrite);
}

// Diagnostic only, and kept off standard output: an in-process engine must
// not write into what its host prints there.
void NoteSubkeyCount(DWORD count) {
  // The longest line takes 32 bytes: 19 of text, 11 for a negative ten-digit number, the newline
  // and the NUL.
  char line[48];
  std::snprintf(line, sizeof line, "Number of subkeys: %d\n", static_cast<int>(count));
  OutputDebugStringA(line);
}

bool ReadNames(const RegistryKey& key, NameKind kind, std::vector<std::string>& names) {
  names.clear();
  try {
    DWORD count = 0;
    if (!CountNames(key.Handle(), kind, &count)) return false;
    if (count == 0) return true;
    if (kind == NameKind::Subkeys) NoteSubkeyCount(count);
    const DWORD capacity = kind == NameKind::Values ? kValueNameChars : kSubkeyNameChars;
    std::string name(capacity, '\0');
    for (DWORD index = 0; index < count; ++index) {
      // The call overwrites this with the length of the name it found, so it is reset for each
      // index. Otherwise, after "Run" the next call would be told that only 3 characters fit.
      DWORD nameChars = capacity;
      // The count is from before the loop. If an entry is deleted meanwhile, the last index no
      // longer exists and the whole read fails.
      if (EnumerateName(key.Handle(), kind, index, &name[0], &nameChars) != ERROR_SUCCESS) {
        names.clear();
        return false;
      }
      // On return the length leaves out the NUL, so exactly the name is copied and not the remains
      // of a longer one before it.
      names.emplace_back(name.data(), nameChars);
    }
    return true;
  } catch (const std::bad_alloc&) {
    names.clear();
    return false;
  }
}

}  // namespace

bool RegistryNameList::ReadValueNames(const RegistryKey& key) { return ReadNames(key, NameKind::Values, names_); }

bool RegistryNameList::ReadSubkeyNames(const RegistryKey& key) { return ReadNames(key, NameKind::Subkeys, names_); }

}  // namespace vexa::checks
