// The three kinds of report item. Each class is a property table over its
// fields; ReportItemBase does the rest.
#include "engine/report_items.h"

#include <atomic>
#include <new>
#include <string>

#include "engine/file_item.h"
#include "engine/ini_item.h"
#include "engine/report_item_base.h"

namespace vexa::engine {

namespace {

// A null text becomes an empty string, because constructing std::string from null is undefined.
// The host then reads such a property as an empty text rather than getting a failure.
std::string TextOrEmpty(const char* text) { return text ? std::string(text) : std::string(); }

// Tells the engine's own items of one class from any other IReportItem by
// their vtable: a host's object has no run-time type information to ask.
class OwnVtable {
 public:
  // Called from the body of a final class's constructor, where the object already carries its last
  // vtable pointer. Every item of the class stores the same value, so repeated or concurrent calls
  // change nothing.
  void Record(const IReportItem* item) { vtable_.store(Of(item)); }
  // Null never matches, and until the first item of the class is made the recorded pointer is
  // null, so no live object matches either.
  bool Matches(const IReportItem* item) const { return item && Of(item) == vtable_.load(); }

 private:
  // Reads the first pointer-sized word of the object, where the platform's COM layout keeps the
  // vtable pointer. The item must therefore still be alive.
  static const void* Of(const IReportItem* item) { return *reinterpret_cast<const void* const*>(item); }
  std::atomic<const void*> vtable_{nullptr};
};

class CRegistryItem final : public ReportItemBase<CRegistryItem> {
 public:
  // Copies every text, so the finding's pointers need to stay valid only during construction. If a
  // copy runs out of memory, NewObject catches the exception and the maker answers null.
  explicit CRegistryItem(const RegistryFinding& f)
      : trojanName_(TextOrEmpty(f.trojanName)),
        description_(TextOrEmpty(f.description)),
        key_(TextOrEmpty(f.key)),
        value_(TextOrEmpty(f.value)),
        valueName_(TextOrEmpty(f.valueName)),
        root_(f.root),
        subType_(f.subType) {}

  // The bound must equal the number of rows: ReadProperty walks the whole array, and a larger
  // bound would leave rows with a null name and reader.
  static const ItemProperty<CRegistryItem> kProperties[8];
  static constexpr HRESULT kUnknownName = E_FAIL;

 private:
  std::string trojanName_, description_, key_, value_, valueName_;
  long root_;
  long subType_;
};

// Text readers hand back a pointer to the item's own string, so the value is only good while the
// item lives.
const ItemProperty<CRegistryItem> CRegistryItem::kProperties[8] = {
    {"Type", [](const CRegistryItem&) { return PropertyValue::Integer(VEXA_ITEM_REGISTRY); }},
    {"TrojanName", [](const CRegistryItem& i) { return PropertyValue::Text(i.trojanName_); }},
    {"Description", [](const CRegistryItem& i) { return PropertyValue::Text(i.description_); }},
    {"Key", [](const CRegistryItem& i) { return PropertyValue::Text(i.key_); }},
    {"Value", [](const CRegistryItem& i) { return PropertyValue::Text(i.value_); }},
    {"ValueName", [](const CRegistryItem& i) { return PropertyValue::Text(i.valueName_); }},
    {"Root", [](const CRegistryItem& i) { return PropertyValue::Integer(i.root_); }},
    {"SubType", [](const CRegistryItem& i) { return PropertyValue::Integer(i.subType_); }},
};

class CFileItem final : public ReportItemBase<CFileItem> {
 public:
  CFileItem(const char* filename, const char* trojanName, const platform::FileIdentity& examined)
      : filename_(TextOrEmpty(filename)), trojanName_(TextOrEmpty(trojanName)), examined_(examined) {
    vtable_.Record(this);
  }

  // The host chooses the action; every choice after the first is remembered
  // so that the repair can refuse an item whose action changed.
  HRESULT STDMETHODCALLTYPE SetValue(const char* name, const VARIANT* value) override {
    if (!name || !value) return E_POINTER;
    // "Action" is the one writable property, matched without regard to case. The other names,
    // readable ones included, get E_NOTIMPL.
    if (lstrcmpiA(name, "Action") != 0) return E_NOTIMPL;
    // No conversion is tried: a VT_I2 value fails too, and both stored actions stay as they were.
    if (value->vt != VT_I4) return E_FAIL;
    // Must run before action_ is overwritten. The history is one step deep: from -1/-1
    // (action/previous), choosing 2 gives 2/-1, then choosing 3 gives 3/2.
    previousAction_ = action_;
    // Keeps the low 16 bits as a signed value, so -1 passes through as 0xFFFF and comes back as
    // -1, which returns the item to not chosen.
    action_ = static_cast<short>(value->lVal & 0xFFFF);
    return S_OK;
  }

  // The engine's own file item behind item, or null.
  static CFileItem* From(IReportItem* item) {
    // The downcast is valid only because the vtable matched; the class is final, so no derived
    // class can share the object's type.
    return vtable_.Matches(item) ? static_cast<CFileItem*>(item) : nullptr;
  }
  FileItemActions Actions() const { return {action_, previousAction_, examined_}; }
  void SetActionResult(short result) { actionResult_ = result; }

  static const ItemProperty<CFileItem> kProperties[5];
  // Differs from the other two item classes, which answer E_FAIL for an unknown name.
  static constexpr HRESULT kUnknownName = E_NOTIMPL;

 private:
  static OwnVtable vtable_;

  std::string filename_, trojanName_;
  platform::FileIdentity examined_;
  short action_ = VEXA_ACTION_NOT_CHOSEN;
  short previousAction_ = VEXA_ACTION_NOT_CHOSEN;
  short actionResult_ = VEXA_RESULT_NO_REPAIR;
};

OwnVtable CFileItem::vtable_;

const ItemProperty<CFileItem> CFileItem::kProperties[5] = {
    {"Filename", [](const CFileItem& i) { return PropertyValue::Text(i.filename_); }},
    {"Type", [](const CFileItem&) { return PropertyValue::Integer(VEXA_ITEM_FILE); }},
    {"TrojanName", [](const CFileItem& i) { return PropertyValue::Text(i.trojanName_); }},
    {"Action",
     [](const CFileItem& i) {
       // Reading the action before the host has chosen one fails with E_UNEXPECTED instead of
       // yielding -1. ActionResult, by contrast, can be read at any time and is -1 until a result
       // is set.
       return i.action_ == VEXA_ACTION_NOT_CHOSEN ? PropertyValue::Unavailable() : PropertyValue::Integer(i.action_);
     }},
    {"ActionResult", [](const CFileItem& i) { return PropertyValue::Integer(i.actionResult_); }},
};

class CIniItem final : public ReportItemBase<CIniItem> {
 public:
  explicit CIniItem(const IniFinding& f)
      : iniFileName_(TextOrEmpty(f.iniFileName)),
        secName_(TextOrEmpty(f.secName)),
        valueName_(TextOrEmpty(f.valueName)),
        oldValue_(TextOrEmpty(f.oldValue)),
        newValue_(TextOrEmpty(f.newValue)),
        description_(TextOrEmpty(f.description)) {
    vtable_.Record(this);
  }

  static const CIniItem* From(IReportItem* item) {
    return vtable_.Matches(item) ? static_cast<const CIniItem*>(item) : nullptr;
  }
  // The order must follow the fields of IniItemTexts: all four are strings, so a swap would still
  // compile. The copies can throw when memory runs out, which ReadIniItemTexts handles.
  IniItemTexts Texts() const { return {iniFileName_, secName_, valueName_, newValue_}; }

  static const ItemProperty<CIniItem> kProperties[7];
  static constexpr HRESULT kUnknownName = E_FAIL;

 private:
  static OwnVtable vtable_;
  std::string iniFileName_, secName_, valueName_, oldValue_, newValue_, description_;
};

OwnVtable CIniItem::vtable_;

const ItemProperty<CIniItem> CIniItem::kProperties[7] = {
    {"Type", [](const CIniItem&) { return PropertyValue::Integer(VEXA_ITEM_INI); }},
    {"IniFileName", [](const CIniItem& i) { return PropertyValue::Text(i.iniFileName_); }},
    {"SecName", [](const CIniItem& i) { return PropertyValue::Text(i.secName_); }},
    {"ValueName", [](const CIniItem& i) { return PropertyValue::Text(i.valueName_); }},
    {"OldValue", [](const CIniItem& i) { return PropertyValue::Text(i.oldValue_); }},
    {"NewValue", [](const CIniItem& i) { return PropertyValue::Text(i.newValue_); }},
    {"Description", [](const CIniItem& i) { return PropertyValue::Text(i.description_); }},
};

}  // namespace

IReportItem* MakeFileItem(const char* filename, const char* trojanName, const platform::FileIdentity& examined) {
  return NewReportItem<CFileItem>(filename, trojanName, examined);
}

IReportItem* MakeRegistryItem(const RegistryFinding& finding) {
  return NewReportItem<CRegistryItem>(finding);
}

IReportItem* MakeIniItem(const IniFinding& finding) { return NewReportItem<CIniItem>(finding); }

// Leaves *out untouched when the answer is false.
bool ReadFileItemActions(IReportItem* item, FileItemActions* out) {
  const CFileItem* file = CFileItem::From(item);
  if (!file) return false;
  *out = file->Actions();
  return true;
}

// The stored result is what the host later reads as "ActionResult"; a later call replaces it.
bool SetFileItemActionResult(IReportItem* item, short actionResult) {
  CFileItem* file = CFileItem::From(item);
  if (!file) return false;
  file->SetActionResult(actionResult);
  return true;
}

bool ReadIniItemTexts(IReportItem* item, IniItemTexts* out) {
  const CIniItem* ini = CIniItem::From(item);
  if (!ini) return false;
  // Texts() builds a complete temporary before the assignment moves it over, so a failed copy
  // leaves *out unchanged. False therefore means either a foreign item or a lack of memory.
  try {
    *out = ini->Texts();
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace vexa::engine
