// Reading report items by property name, the way the engine hands them out.
#ifndef VEXA_TOOLS_HOST_REPORT_ITEM_READER_H
#define VEXA_TOOLS_HOST_REPORT_ITEM_READER_H

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "vexa.h"

namespace vexa::host {

struct ItemProperty {
  std::string name;
  std::optional<long> number;       // VT_I4
  std::optional<std::string> text;  // VT_BSTR, as UTF-8
  HRESULT result = S_OK;            // of GetValue; neither value is set when it failed
};

ItemProperty ReadProperty(IReportItem* item, const char* name);

struct ItemReport {
  std::optional<long> type;  // "Type": VEXA_ITEM_REGISTRY, _FILE or _INI
  std::vector<ItemProperty> properties;  // every property of the kind, in its order
};

// Every property of the item's kind; an item of unknown kind yields its
// "Type" and "TrojanName" only.
ItemReport ReadItem(IReportItem* item);

// "registry", "file", "ini" or "unknown".
const char* KindName(const std::optional<long>& type);

// A property's value as the user reads it (UTF-8): its text, its number, a
// root as its number and name, or "(not set)".
std::string ShownPropertyValue(const ItemProperty& p);

// The name of a predefined registry root given by its handle value, as a
// registry item's "Root" carries it; null for any other value.
const char* RegistryRootName(long root);

}  // namespace vexa::host

#endif
