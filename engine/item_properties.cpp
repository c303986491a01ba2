/*
 * Turns a property reading into a VARIANT by its kind; an unavailable one leaves the switch and
 * answers E_UNEXPECTED without touching *out.
 */
#include "engine/item_properties.h"

#include "engine/item_text.h"

namespace vexa::engine {

HRESULT StorePropertyValue(const PropertyValue& value, VARIANT* out) {
  switch (value.kind) {
    case PropertyValue::Kind::Integer:
      StoreIntegerVariant(value.integer, out);
      return S_OK;
    case PropertyValue::Kind::Text:
      return StoreTextVariant(*value.text, out);
    case PropertyValue::Kind::Unavailable:
      break;
  }
  return E_UNEXPECTED;
}

}  // namespace vexa::engine
