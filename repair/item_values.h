// Reading an item's properties through its GetValue, the way a repair
// takes them from any report item.
#ifndef VEXA_REPAIR_ITEM_VALUES_H
#define VEXA_REPAIR_ITEM_VALUES_H

#include <string>

#include "vexa.h"

namespace vexa::repair {

// False when the property does not read as a VT_I4.
bool ReadInteger(IReportItem* item, const char* name, long* out);
// False when it does not read as a VT_BSTR, or its text has no form in the
// ANSI code page of the calling thread's locale.
bool ReadText(IReportItem* item, const char* name, std::string* out);

}  // namespace vexa::repair

#endif
