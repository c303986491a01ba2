// The engine's one way into the registry: a key object that owns one open
// key handle. Every operation answers the Win32 error code of the call it
// makes (0 = success); nothing here throws.
#ifndef VEXA_CHECKS_REGISTRY_REGISTRY_KEY_H
#define VEXA_CHECKS_REGISTRY_REGISTRY_KEY_H

#include <windows.h>

#include "platform/unique_handle.h"

namespace vexa::checks {

// Roots travel in report items as their handle values, as signed 32-bit
// numbers ("Root").
constexpr LONG kRootClassesRoot = static_cast<LONG>(0x80000000u);
constexpr LONG kRootCurrentUser = static_cast<LONG>(0x80000001u);
constexpr LONG kRootLocalMachine = static_cast<LONG>(0x80000002u);
inline HKEY RootHandle(LONG rootValue) { return reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<ULONG>(rootValue))); }

// Asked for every key the engine opens or creates, also where it only reads:
// a user who may not write a key cannot open it at all.
constexpr REGSAM kKeyReadWrite = KEY_READ | KEY_WRITE;

class RegistryKey {
 public:
  RegistryKey() = default;
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;

  // On success the held handle, if any, is closed and the new one held; a
  // failure leaves the held handle as it was.
  LONG Open(HKEY parent, const char* path, REGSAM rights = kKeyReadWrite);
  // Opens the key, creating it and missing parents; the disposition is
  // stored when the caller passes a place for it.
  LONG Create(HKEY parent, const char* path, DWORD* disposition = nullptr);
  // 0 when nothing was held.
  LONG Close();

  // Reads a text value (null name = the default value) into buffer (may be
  // null for a size query). *size is the buffer's capacity in bytes on entry
  // and the byte count read, NUL included, on success; 0 on any failure.
  // ERROR_INVALID_DATA for a value that is not REG_SZ / REG_EXPAND_SZ or
  // whose text does not end inside its data. Environment references stay
  // unexpanded.
  LONG QueryText(const char* valueName, char* buffer, DWORD* size) const;
  // Writes the text with its terminating NUL.
  LONG SetText(const char* valueName, const char* text, DWORD type = REG_SZ) const;

  // Create, SetText (REG_SZ), Close; the first failing code or 0.
  static LONG SetKeyText(HKEY parent, const char* path, const char* text, const char* valueName);

  HKEY Handle() const { return key_.get(); }
  bool IsOpen() const { return static_cast<bool>(key_); }

 private:
  platform::UniqueRegKey key_;
};

}  // namespace vexa::checks

#endif
