// A report item made by the test, as a host could make one: properties
// set by name, read back through GetValue as VT_I4 or VT_BSTR. It lives on
// the test's stack and counts no references.
#ifndef VEXA_TESTS_REPAIR_HOST_ITEM_H
#define VEXA_TESTS_REPAIR_HOST_ITEM_H

#include <windows.h>
#include <oleauto.h>

#include <string>
#include <vector>

#include "vexa.h"

namespace vexa::test {

class HostItem final : public IReportItem {
 public:
  HostItem& Integer(const char* name, long value);
  HostItem& Text(const char* name, const std::string& ansi);  // in the ANSI code page

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetValue(const char* name, VARIANT* value, long reserved) override;
  HRESULT STDMETHODCALLTYPE SetValue(const char*, const VARIANT*) override { return E_NOTIMPL; }

 private:
  struct Property {
    std::string name;
    bool isText;
    long integer;
    std::string text;
  };
  std::vector<Property> properties_;
};

}  // namespace vexa::test

#endif
