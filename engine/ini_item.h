// The texts of the engine's own INI item as it stores them (narrow, in the
// ANSI code page), for the INI repair: no round trip through a BSTR and the
// calling thread's code page. False for any IReportItem that is not an INI
// item this engine made.
#ifndef VEXA_ENGINE_INI_ITEM_H
#define VEXA_ENGINE_INI_ITEM_H

#include <string>

#include "vexa.h"

namespace vexa::engine {

struct IniItemTexts {
  std::string iniFileName, secName, valueName, newValue;
};

bool ReadIniItemTexts(IReportItem* item, IniItemTexts* out);

}  // namespace vexa::engine

#endif
