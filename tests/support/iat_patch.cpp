/*
 * The constructor walks the module's import directory to the slot that holds one function's
 * address, swaps the replacement in and keeps what was there; the destructor swaps it back. Both
 * go through the same slot pointer, so the module must stay loaded as long as the patch lives.
 * When no slot is found, the pointer stays null and both ends do nothing.
 */
#include "tests/support/iat_patch.h"

namespace vexa::test {
namespace {

const void** FindSlot(HMODULE module, const char* dll, const char* function) {
  if (module == nullptr) return nullptr;
  auto* base = reinterpret_cast<BYTE*>(module);
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (dir.VirtualAddress == 0) return nullptr;
  for (auto* desc = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); desc->Name; ++desc) {
    if (lstrcmpiA(reinterpret_cast<const char*>(base + desc->Name), dll) != 0) continue;
    // Without the name table (bound old-style images) the slots cannot be told apart.
    if (desc->OriginalFirstThunk == 0) continue;
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + desc->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + desc->FirstThunk);
    // The loader fills the slots with addresses while the name table keeps the names, so the two
    // arrays run in step: a match at names[3] yields slots[3].
    for (; names->u1.AddressOfData; ++names, ++slots) {
      // An ordinal import holds a number here, not the offset of a name.
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (lstrcmpA(reinterpret_cast<const char*>(byName->Name), function) == 0)
        return reinterpret_cast<const void**>(&slots->u1.Function);
    }
  }
  return nullptr;
}

const void* Swap(const void** slot, const void* value) {
  DWORD old = 0;
  // The import table is often read-only once loaded, and a plain write would then fault.
  VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old);
  const void* previous = *slot;
  *slot = value;
  VirtualProtect(slot, sizeof *slot, old, &old);
  FlushInstructionCache(GetCurrentProcess(), slot, sizeof *slot);
  return previous;
}

}  // namespace

IatPatch::IatPatch(HMODULE module, const char* dll, const char* function, const void* replacement)
    : slot_(FindSlot(module, dll, function)) {
  if (slot_) original_ = Swap(slot_, replacement);
}

IatPatch::~IatPatch() {
  if (slot_) Swap(slot_, original_);
}

}  // namespace vexa::test
