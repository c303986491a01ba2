// Replaces one imported function of a loaded module by rewriting its import
// address table entry, and puts the original back when destroyed. Tests use
// it to make the platform fail on demand inside the real vexa.dll; only the
// patched module sees the replacement.
#ifndef VEXA_TESTS_SUPPORT_IAT_PATCH_H
#define VEXA_TESTS_SUPPORT_IAT_PATCH_H

#include <windows.h>

namespace vexa::test {

class IatPatch {
 public:
  // `dll` is matched case-insensitively ("KERNEL32.dll"). Active() is false
  // when the module imports no such function by name.
  IatPatch(HMODULE module, const char* dll, const char* function, const void* replacement);
  ~IatPatch();
  IatPatch(const IatPatch&) = delete;
  IatPatch& operator=(const IatPatch&) = delete;

  bool Active() const { return slot_ != nullptr; }
  // The function the slot held before, for replacements that call through.
  template <typename Fn>
  Fn Original() const {
    return reinterpret_cast<Fn>(const_cast<void*>(original_));
  }

 private:
  const void** slot_ = nullptr;
  const void* original_ = nullptr;
};

}  // namespace vexa::test

#endif
