#include "repair/ini_repair.h"

#include <new>

#include "engine/ini_item.h"
#include "repair/item_values.h"

namespace vexa::repair {

namespace {

// The engine's own item gives its texts as stored; any other item is read
// through GetValue.
bool ReadTexts(IReportItem* item, engine::IniItemTexts* texts) {
  if (engine::ReadIniItemTexts(item, texts)) return true;
  return ReadText(item, "IniFileName", &texts->iniFileName) && ReadText(item, "SecName", &texts->secName) &&
         ReadText(item, "ValueName", &texts->valueName) && ReadText(item, "NewValue", &texts->newValue);
}

}  // namespace

HRESULT STDMETHODCALLTYPE CIniRepair::Repair(IReportItem* item, long /*reserved*/) {
  if (!item) return E_POINTER;
  try {
    engine::IniItemTexts texts;
    if (!ReadTexts(item, &texts)) return E_FAIL;
    // An empty new value keeps the entry, empty: never a null, which would
    // delete the entry (or, as a name, the whole section).
    return WritePrivateProfileStringA(texts.secName.c_str(), texts.valueName.c_str(), texts.newValue.c_str(),
                                      texts.iniFileName.c_str())
               ? S_OK
               : E_FAIL;
  } catch (const std::bad_alloc&) {
    return E_FAIL;
  }
}

}  // namespace vexa::repair
