/*
 * Wraps the ANSI registry calls around one owned handle. Open and Create receive the new handle in
 * a local and pass it to the owner only on success; the text methods then work on the held key,
 * counting bytes with the terminating NUL.
 */
#include "checks/registry/registry_key.h"

#include <cstring>

namespace vexa::checks {

LONG RegistryKey::Open(HKEY parent, const char* path, REGSAM rights) {
  HKEY opened = nullptr;
  const LONG result = RegOpenKeyExA(parent, path, 0, rights, &opened);
  if (result == ERROR_SUCCESS) key_.reset(opened);
  return result;
}

LONG RegistryKey::Create(HKEY parent, const char* path, DWORD* disposition) {
  HKEY created = nullptr;
  DWORD createdOrOpened = 0;
  const LONG result = RegCreateKeyExA(parent, path, 0, nullptr, REG_OPTION_NON_VOLATILE, kKeyReadWrite, nullptr,
                                      &created, &createdOrOpened);
  if (result != ERROR_SUCCESS) return result;
  key_.reset(created);
  if (disposition != nullptr) *disposition = createdOrOpened;
  return ERROR_SUCCESS;
}

LONG RegistryKey::Close() {
  if (!key_) return ERROR_SUCCESS;
  // Ownership is given up before the call, so the destructor cannot close the handle a second
  // time, even when this close reports an error.
  return RegCloseKey(key_.release());
}

LONG RegistryKey::QueryText(const char* valueName, char* buffer, DWORD* size) const {
  const DWORD capacity = *size;
  *size = 0;
  DWORD type = REG_NONE;
  DWORD count = capacity;
  const LONG result =
      RegQueryValueExA(key_.get(), valueName, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &count);
  if (result != ERROR_SUCCESS) return result;
  // The type is known only after the read, so the buffer may already hold the value's bytes when
  // this fails.
  if (type != REG_SZ && type != REG_EXPAND_SZ) return ERROR_INVALID_DATA;
  // A size query skips the termination check: it can succeed for a value that the following read
  // rejects.
  if (buffer != nullptr) {
    if (count > capacity) return ERROR_INVALID_DATA;
    if (count == 0) {
      // A value without data reads as the empty text.
      if (capacity > 0) buffer[0] = '\0';
    } else if (buffer[count - 1] != '\0') {
      // The registry does not force stored text to end in NUL. Data "abc" of 3 bytes is refused
      // here, while 4 bytes with the NUL give a size of 4.
      return ERROR_INVALID_DATA;
    }
  }
  *size = count;
  return ERROR_SUCCESS;
}

LONG RegistryKey::SetText(const char* valueName, const char* text, DWORD type) const {
  return RegSetValueExA(key_.get(), valueName, 0, type, reinterpret_cast<const BYTE*>(text),
                        static_cast<DWORD>(std::strlen(text) + 1));
}

LONG RegistryKey::SetKeyText(HKEY parent, const char* path, const char* text, const char* valueName) {
  RegistryKey key;
  LONG result = key.Create(parent, path);
  if (result != ERROR_SUCCESS) return result;
  result = key.SetText(valueName, text, REG_SZ);
  // The key is closed even after a failed write, and the write's error takes precedence over the
  // close's.
  const LONG closed = key.Close();
  return result != ERROR_SUCCESS ? result : closed;
}

}  // namespace vexa::checks
