// Replaces one imported function of a loaded module for the lifetime of the
// patch by rewriting its import address table entry, to make the platform
// fail on demand. Only the patched module sees the replacement.
#ifndef VEXA_TESTS_ENGINE_IAT_PATCH_H
#define VEXA_TESTS_ENGINE_IAT_PATCH_H

#include <windows.h>

namespace vexa::test {

// Reach of a patch is one import slot of one module. When the slot is not found, slot_ stays null,
// and construction and destruction change nothing, so a test has to check active() first. Two
// patches on the same slot must end in reverse order, since each puts back the value it found.
class IatPatch {
 public:
  // FindSlot runs in the initializer list, so slot_ is settled before the body decides whether to
  // swap. original_ keeps the address the loader had bound, for the destructor and for
  // replacements that forward calls.
  IatPatch(HMODULE module, const char* dll, const char* function, const void* replacement)
      : slot_(FindSlot(module, dll, function)) {
    if (slot_) original_ = Swap(slot_, replacement);
  }
  ~IatPatch() {
    if (slot_) Swap(slot_, original_);
  }
  // A copy would restore the slot a second time, possibly over a later patch.
  IatPatch(const IatPatch&) = delete;
  IatPatch& operator=(const IatPatch&) = delete;

  bool active() const { return slot_ != nullptr; }
  const void* original() const { return original_; }

 private:
  // Walks the module's import descriptors in memory and returns the address of the slot itself,
  // not of the function, so that Swap can overwrite it. Null means that there is no import
  // directory or no import by that name.
  static const void** FindSlot(HMODULE module, const char* dll, const char* function) {
    auto* base = reinterpret_cast<BYTE*>(module);
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (dir.VirtualAddress == 0) return nullptr;
    for (auto* desc = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); desc->Name; ++desc) {
      if (lstrcmpiA(reinterpret_cast<const char*>(base + desc->Name), dll) != 0) continue;
      // Loading overwrites the FirstThunk array with bound addresses, so the names have to come
      // from OriginalFirstThunk. Both arrays run in parallel: entry 5 of names describes slot 5.
      auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + desc->OriginalFirstThunk);
      auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + desc->FirstThunk);
      for (; names->u1.AddressOfData; ++names, ++slots) {
        // An import by ordinal carries no name to compare.
        if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
        auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
        if (lstrcmpA(reinterpret_cast<const char*>(byName->Name), function) == 0)
          return reinterpret_cast<const void**>(&slots->u1.Function);
      }
    }
    return nullptr;
  }
  static const void* Swap(const void** slot, const void* value) {
    DWORD old = 0;
    // The page of the slot may be read-only after loading, so it is made writable for the store
    // and then given back its old protection.
    VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old);
    const void* previous = *slot;
    *slot = value;
    VirtualProtect(slot, sizeof *slot, old, &old);
    FlushInstructionCache(GetCurrentProcess(), slot, sizeof *slot);
    return previous;
  }

  const void** slot_;
  const void* original_ = nullptr;
};

}  // namespace vexa::test

#endif
