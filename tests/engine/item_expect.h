// Reading report item properties in tests: each helper reads one property
// into a fresh VARIANT, checks type and value, and frees what it got.
#ifndef VEXA_TESTS_ENGINE_ITEM_EXPECT_H
#define VEXA_TESTS_ENGINE_ITEM_EXPECT_H

#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <string>

#include "vexa.h"

namespace vexa::test {

inline ::testing::AssertionResult HasInteger(IReportItem* item, const char* name, long expected) {
  VARIANT v;
  VariantInit(&v);
  const HRESULT hr = item->GetValue(name, &v, 0);
  if (hr != S_OK) return ::testing::AssertionFailure() << name << ": GetValue answered 0x" << std::hex << hr;
  const VARTYPE vt = v.vt;
  const long value = v.lVal;
  VariantClear(&v);
  if (vt != VT_I4) return ::testing::AssertionFailure() << name << ": type " << vt << ", not VT_I4";
  if (value != expected) return ::testing::AssertionFailure() << name << " is " << value << ", not " << expected;
  return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult HasText(IReportItem* item, const char* name, const std::wstring& expected) {
  VARIANT v;
  VariantInit(&v);
  const HRESULT hr = item->GetValue(name, &v, 0);
  if (hr != S_OK) return ::testing::AssertionFailure() << name << ": GetValue answered 0x" << std::hex << hr;
  if (v.vt != VT_BSTR) {
    const VARTYPE vt = v.vt;
    VariantClear(&v);
    return ::testing::AssertionFailure() << name << ": type " << vt << ", not VT_BSTR";
  }
  if (!v.bstrVal) return ::testing::AssertionFailure() << name << ": null BSTR";
  const std::wstring got(v.bstrVal, SysStringLen(v.bstrVal));
  VariantClear(&v);
  if (got != expected)
    return ::testing::AssertionFailure() << name << ": text of " << got.size() << " characters differs from the "
                                         << expected.size() << " expected";
  return ::testing::AssertionSuccess();
}

// A VARIANT whose every byte is recognisable, to see that a failing call
// left it alone.
inline VARIANT PoisonedVariant() {
  VARIANT v;
  FillMemory(&v, sizeof v, 0xBD);
  return v;
}

inline bool IsPoisoned(const VARIANT& v) {
  const VARIANT p = PoisonedVariant();
  return memcmp(&v, &p, sizeof v) == 0;
}

}  // namespace vexa::test

#endif
