// Reading report item properties in tests: each read goes into a VARIANT of
// its own, freed when the reader goes.
#ifndef VEXA_TESTS_SUPPORT_ITEM_PROPERTY_H
#define VEXA_TESTS_SUPPORT_ITEM_PROPERTY_H

#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "vexa.h"

namespace vexa::test {

class ItemProperty {
 public:
  ItemProperty(IReportItem* item, const char* name);
  ~ItemProperty() { VariantClear(&value_); }
  ItemProperty(const ItemProperty&) = delete;
  ItemProperty& operator=(const ItemProperty&) = delete;

  HRESULT Result() const { return result_; }
  const VARIANT& Value() const { return value_; }

 private:
  VARIANT value_;
  HRESULT result_;
};

// The property as narrow text in the ANSI code page, or
// "<no text property NAME>" when it cannot be read as text.
std::string TextProperty(IReportItem* item, const char* name);
// The property when it reads as a VT_I4.
std::optional<long> IntegerProperty(IReportItem* item, const char* name);

// The property reads with S_OK, as the type and the value expected.
::testing::AssertionResult HasInteger(IReportItem* item, const char* name, long expected);
::testing::AssertionResult HasText(IReportItem* item, const char* name, const std::wstring& expected);

// A VARIANT whose every byte is recognisable, to see that a failing call
// left it alone.
VARIANT PoisonedVariant();
bool IsPoisoned(const VARIANT& v);

}  // namespace vexa::test

#endif
