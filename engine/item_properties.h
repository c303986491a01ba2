// Report item properties as tables: each class lists its property names
// with a reader, and one lookup serves GetValue for every class.
#ifndef VEXA_ENGINE_ITEM_PROPERTIES_H
#define VEXA_ENGINE_ITEM_PROPERTIES_H

#include <windows.h>
#include <oleauto.h>

#include <cstddef>
#include <string>

namespace vexa::engine {

// What a property holds at the moment it is read.
struct PropertyValue {
  enum class Kind { Integer, Text, Unavailable };
  Kind kind;
  long integer;
  const std::string* text;

  static PropertyValue Integer(long value) { return {Kind::Integer, value, nullptr}; }
  static PropertyValue Text(const std::string& value) { return {Kind::Text, 0, &value}; }
  // A property that exists but has no value yet (E_UNEXPECTED).
  static PropertyValue Unavailable() { return {Kind::Unavailable, 0, nullptr}; }
};

template <typename Item>
struct ItemProperty {
  const char* name;
  PropertyValue (*read)(const Item&);
};

// Writes the value into *out, which is not cleared first; *out is untouched
// on failure.
HRESULT StorePropertyValue(const PropertyValue& value, VARIANT* out);

// GetValue of every item class. unknownName is the class's answer for a
// name that none of its properties has.
template <typename Item, std::size_t N>
HRESULT ReadProperty(const ItemProperty<Item> (&table)[N], const Item& item, const char* name, VARIANT* out,
                     HRESULT unknownName) {
  if (!name || !out) return E_POINTER;
  for (const ItemProperty<Item>& property : table) {
    // The platform's locale-aware comparison, as hosts expect of names.
    if (lstrcmpiA(property.name, name) == 0) return StorePropertyValue(property.read(item), out);
  }
  return unknownName;
}

}  // namespace vexa::engine

#endif
