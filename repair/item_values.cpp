/*
 * Fetches a named property into a variant that clears itself, checks its exact type without
 * converting, and copies the value out.
 */
#include "repair/item_values.h"

#include <windows.h>
#include <oleauto.h>

#include "engine/item_text.h"

namespace vexa::repair {

namespace {

class ReadVariant {
 public:
  ReadVariant(IReportItem* item, const char* name) {
    VariantInit(&value_);
    ok_ = SUCCEEDED(item->GetValue(name, &value_, 0));
  }
  // Frees what the variant holds, such as a string, even when its type was not the one wanted.
  ~ReadVariant() { VariantClear(&value_); }
  ReadVariant(const ReadVariant&) = delete;
  ReadVariant& operator=(const ReadVariant&) = delete;

  bool Is(VARTYPE type) const { return ok_ && value_.vt == type; }
  const VARIANT& Value() const { return value_; }

 private:
  VARIANT value_;
  bool ok_ = false;
};

}  // namespace

bool ReadInteger(IReportItem* item, const char* name, long* out) {
  const ReadVariant v(item, name);
  if (!v.Is(VT_I4)) return false;
  *out = v.Value().lVal;
  return true;
}

bool ReadText(IReportItem* item, const char* name, std::string* out) {
  const ReadVariant v(item, name);
  // The type test comes first, since bstrVal is meaningful only for a VT_BSTR.
  return v.Is(VT_BSTR) && engine::NarrowFromBstr(v.Value().bstrVal, out);
}

}  // namespace vexa::repair
