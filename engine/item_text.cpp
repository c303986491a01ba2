/*
 * Converts item texts to BSTRs and back through the code page of the calling thread's locale. Both
 * directions measure first, allocate that length, then convert and require the same count again.
 * The caller's output is written only once the conversion has succeeded.
 */
#include "engine/item_text.h"

#include <climits>
#include <cstdlib>
#include <new>

namespace vexa::engine {

UINT ThreadAnsiCodePage() {
  // The locale answers in decimal digits, so "1252" becomes the number 1252 below.
  char digits[8] = {};
  if (!GetLocaleInfoA(GetThreadLocale(), LOCALE_IDEFAULTANSICODEPAGE, digits, sizeof digits)) return CP_ACP;
  // Locales without an ANSI code page answer "0".
  const UINT codePage = static_cast<UINT>(std::strtoul(digits, nullptr, 10));
  return codePage != 0 && IsValidCodePage(codePage) ? codePage : CP_ACP;
}

HRESULT StoreTextVariant(const std::string& text, VARIANT* out) {
  // The conversion takes int lengths; a longer text would not survive the cast below.
  if (text.size() > static_cast<std::size_t>(INT_MAX)) return E_OUTOFMEMORY;
  const UINT codePage = ThreadAnsiCodePage();
  const int narrowLength = static_cast<int>(text.size());
  int wideLength = 0;
  // MultiByteToWideChar fails on a zero length, so an empty text skips both conversions.
  if (narrowLength > 0) {
    wideLength = MultiByteToWideChar(codePage, 0, text.data(), narrowLength, nullptr, 0);
    if (wideLength <= 0) return E_FAIL;
  }
  BSTR value = SysAllocStringLen(nullptr, static_cast<UINT>(wideLength));
  if (!value) return E_OUTOFMEMORY;
  if (wideLength > 0 && MultiByteToWideChar(codePage, 0, text.data(), narrowLength, value, wideLength) != wideLength) {
    SysFreeString(value);
    return E_FAIL;
  }
  out->vt = VT_BSTR;
  out->bstrVal = value;
  return S_OK;
}

void StoreIntegerVariant(long value, VARIANT* out) {
  out->vt = VT_I4;
  out->lVal = value;
}

bool NarrowFromBstr(BSTR text, std::string* out) {
  // SysStringLen answers 0 for a null BSTR, so null and empty both give an empty text.
  const UINT wideLength = SysStringLen(text);
  if (wideLength == 0) {
    out->clear();
    return true;
  }
  if (wideLength > static_cast<UINT>(INT_MAX)) return false;
  const UINT codePage = ThreadAnsiCodePage();
  const int narrowLength =
      WideCharToMultiByte(codePage, 0, text, static_cast<int>(wideLength), nullptr, 0, nullptr, nullptr);
  if (narrowLength <= 0) return false;
  try {
    std::string narrow(static_cast<std::size_t>(narrowLength), '\0');
    if (WideCharToMultiByte(codePage, 0, text, static_cast<int>(wideLength), &narrow[0], narrowLength, nullptr,
                            nullptr) != narrowLength)
      return false;
    *out = std::move(narrow);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace vexa::engine
