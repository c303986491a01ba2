// Texts and integers of report items as VARIANTs. Items hold narrow text in
// the ANSI code page; the host reads it as a BSTR made with the ANSI code
// page of the calling thread's locale.
#ifndef VEXA_ENGINE_ITEM_TEXT_H
#define VEXA_ENGINE_ITEM_TEXT_H

#include <windows.h>
#include <oleauto.h>

#include <string>

namespace vexa::engine {

// The ANSI code page of the calling thread's locale (Windows 9x has no
// CP_THREAD_ACP); CP_ACP when the locale names none the platform knows.
UINT ThreadAnsiCodePage();

// Writes a new BSTR (length 0 for an empty text, never null). On failure
// answers E_OUTOFMEMORY and leaves *out untouched.
HRESULT StoreTextVariant(const std::string& text, VARIANT* out);
void StoreIntegerVariant(long value, VARIANT* out);

// A BSTR back to narrow text with the same code page; false when the
// conversion failed (also for lack of memory).
bool NarrowFromBstr(BSTR text, std::string* out);

}  // namespace vexa::engine

#endif
