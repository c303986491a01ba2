/*
 * Turns an engine report item into plain C++ values by asking for its properties by name. ReadItem
 * reads the type first, picks the name table for it and runs that table through ReadProperty,
 * which keeps the call's result beside the value. The functions that make text work on values
 * already read and need no item.
 */
#include "tools/host/report_item_reader.h"

#include <oleauto.h>

#include "tools/host/text_encoding.h"

namespace vexa::host {

namespace {

constexpr const char* kRegistryProperties[] = {"Type", "TrojanName", "Description", "Key",
                                               "Value", "ValueName", "Root", "SubType"};
constexpr const char* kFileProperties[] = {"Type", "Filename", "TrojanName", "Action", "ActionResult"};
constexpr const char* kIniProperties[] = {"Type", "IniFileName", "SecName", "ValueName",
                                          "OldValue", "NewValue", "Description"};
constexpr const char* kUnknownProperties[] = {"Type", "TrojanName"};

// Adds one entry per name even when a read fails, so the properties line up with the table.
template <std::size_t N>
void ReadAll(IReportItem* item, const char* const (&names)[N], ItemReport& report) {
  for (const char* name : names) report.properties.push_back(ReadProperty(item, name));
}

}  // namespace

ItemProperty ReadProperty(IReportItem* item, const char* name) {
  ItemProperty p;
  p.name = name;
  VARIANT v;
  VariantInit(&v);
  p.result = item->GetValue(name, &v, 0);
  if (FAILED(p.result)) return p;  // the engine leaves the VARIANT untouched then
  // Another type leaves number and text both unset although the call succeeded. A null BSTR means
  // an empty string, so text is still set; SysStringLen keeps what follows an embedded null.
  if (v.vt == VT_I4) p.number = v.lVal;
  else if (v.vt == VT_BSTR) p.text = v.bstrVal ? WideToUtf8(std::wstring_view(v.bstrVal, SysStringLen(v.bstrVal))) : "";
  VariantClear(&v);
  return p;
}

ItemReport ReadItem(IReportItem* item) {
  ItemReport report;
  report.type = ReadProperty(item, "Type").number;
  // An unset type becomes -1 to reach the default case, so no VEXA_ITEM_ constant may be -1.
  switch (report.type.value_or(-1)) {
    case VEXA_ITEM_REGISTRY: ReadAll(item, kRegistryProperties, report); break;
    case VEXA_ITEM_FILE: ReadAll(item, kFileProperties, report); break;
    case VEXA_ITEM_INI: ReadAll(item, kIniProperties, report); break;
    default: ReadAll(item, kUnknownProperties, report); break;
  }
  return report;
}

const char* KindName(const std::optional<long>& type) {
  switch (type.value_or(-1)) {
    case VEXA_ITEM_REGISTRY: return "registry";
    case VEXA_ITEM_FILE: return "file";
    case VEXA_ITEM_INI: return "ini";
    default: return "unknown";
  }
}

std::string ShownPropertyValue(const ItemProperty& p) {
  if (p.text) return *p.text;
  if (!p.number) return "(not set)";
  if (p.name == "Root") {
    const std::string hex = Hex32(static_cast<unsigned long>(*p.number));
    const char* name = RegistryRootName(*p.number);
    return name ? hex + " (" + name + ")" : hex;
  }
  return std::to_string(*p.number);
}

const char* RegistryRootName(long root) {
  // long is signed and 32 bits wide on Windows: HKEY_LOCAL_MACHINE arrives as -2147483646, which
  // the cast turns into 0x80000002.
  switch (static_cast<unsigned long>(root)) {
    case 0x80000000UL: return "HKEY_CLASSES_ROOT";
    case 0x80000001UL: return "HKEY_CURRENT_USER";
    case 0x80000002UL: return "HKEY_LOCAL_MACHINE";
    case 0x80000003UL: return "HKEY_USERS";
    case 0x80000005UL: return "HKEY_CURRENT_CONFIG";
    default: return nullptr;
  }
}

}  // namespace vexa::host
