/*
 * The readers build an ItemProperty on the stack and check first the result, then the variant
 * type, and only then touch the matching union member. The variant is freed when they return, so
 * they hand out copies. TextProperty and IntegerProperty fold every failure into one placeholder
 * or empty value, while the two Has functions say which check failed.
 */
#include "tests/support/item_property.h"

#include <cstring>

namespace vexa::test {

ItemProperty::ItemProperty(IReportItem* item, const char* name) {
  // The variant starts as VT_EMPTY, so the destructor can clear it even when GetValue fails
  // without writing.
  VariantInit(&value_);
  result_ = item->GetValue(name, &value_, 0);
}

std::string TextProperty(IReportItem* item, const char* name) {
  const ItemProperty property(item, name);
  if (property.Result() != S_OK || property.Value().vt != VT_BSTR) {
    return "<no text property " + std::string(name) + ">";
  }
  const BSTR wide = property.Value().bstrVal;
  // The length stored with the BSTR keeps embedded nulls, and a null BSTR counts as 0 and comes
  // out as empty text.
  const int length = static_cast<int>(SysStringLen(wide));
  // This call only measures, since bytes and characters can differ: two bytes for one character in
  // a double-byte code page.
  const int size = WideCharToMultiByte(CP_ACP, 0, wide, length, nullptr, 0, nullptr, nullptr);
  std::string text(size, '\0');
  WideCharToMultiByte(CP_ACP, 0, wide, length, text.data(), size, nullptr, nullptr);
  return text;
}

std::optional<long> IntegerProperty(IReportItem* item, const char* name) {
  const ItemProperty property(item, name);
  if (property.Result() != S_OK || property.Value().vt != VT_I4) return std::nullopt;
  return property.Value().lVal;
}

::testing::AssertionResult HasInteger(IReportItem* item, const char* name, long expected) {
  const ItemProperty property(item, name);
  if (property.Result() != S_OK)
    return ::testing::AssertionFailure() << name << ": GetValue answered 0x" << std::hex << property.Result();
  const VARIANT& v = property.Value();
  if (v.vt != VT_I4) return ::testing::AssertionFailure() << name << ": type " << v.vt << ", not VT_I4";
  if (v.lVal != expected) return ::testing::AssertionFailure() << name << " is " << v.lVal << ", not " << expected;
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult HasText(IReportItem* item, const char* name, const std::wstring& expected) {
  const ItemProperty property(item, name);
  if (property.Result() != S_OK)
    return ::testing::AssertionFailure() << name << ": GetValue answered 0x" << std::hex << property.Result();
  const VARIANT& v = property.Value();
  if (v.vt != VT_BSTR) return ::testing::AssertionFailure() << name << ": type " << v.vt << ", not VT_BSTR";
  // Unlike TextProperty, a null BSTR fails here, before a wstring is built from the pointer.
  if (!v.bstrVal) return ::testing::AssertionFailure() << name << ": null BSTR";
  const std::wstring got(v.bstrVal, SysStringLen(v.bstrVal));
  if (got != expected)
    return ::testing::AssertionFailure() << name << ": text of " << got.size() << " characters differs from the "
                                         << expected.size() << " expected";
  return ::testing::AssertionSuccess();
}

VARIANT PoisonedVariant() {
  VARIANT v;
  FillMemory(&v, sizeof v, 0xBD);
  return v;
}

bool IsPoisoned(const VARIANT& v) {
  const VARIANT p = PoisonedVariant();
  // The whole structure is compared, so a change to a reserved field counts too.
  return std::memcmp(&v, &p, sizeof v) == 0;
}

}  // namespace vexa::test
