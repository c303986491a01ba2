/*
 * Answers property reads from a list that a test fills through chained calls. GetValue takes the
 * first entry whose name matches without regard to letter case and returns it as an integer or a
 * BSTR. A name that was not set gives E_FAIL, so a test can leave a property out.
 */
#include "tests/repair/host_item.h"

namespace vexa::test {

HostItem& HostItem::Integer(const char* name, long value) {
  properties_.push_back({name, false, value, {}});
  return *this;
}

HostItem& HostItem::Text(const char* name, const std::string& ansi) {
  properties_.push_back({name, true, 0, ansi});
  return *this;
}

HRESULT STDMETHODCALLTYPE HostItem::QueryInterface(REFIID riid, void** out) {
  if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IReportItem)) {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  *out = static_cast<IReportItem*>(this);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE HostItem::GetValue(const char* name, VARIANT* value, long) {
  for (const Property& p : properties_) {
    if (lstrcmpiA(p.name.c_str(), name) != 0) continue;
    if (!p.isText) {
      value->vt = VT_I4;
      value->lVal = p.integer;
      return S_OK;
    }
    // The first call only measures. The size is given explicitly, so the length counts no
    // terminator, and empty text yields an empty BSTR.
    const int length = MultiByteToWideChar(CP_ACP, 0, p.text.data(), static_cast<int>(p.text.size()), nullptr, 0);
    BSTR text = SysAllocStringLen(nullptr, static_cast<UINT>(length));
    MultiByteToWideChar(CP_ACP, 0, p.text.data(), static_cast<int>(p.text.size()), text, length);
    value->vt = VT_BSTR;
    // The caller owns the string and frees it with the VARIANT.
    value->bstrVal = text;
    return S_OK;
  }
  return E_FAIL;
}

}  // namespace vexa::test
