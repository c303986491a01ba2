// The window's texts in its language: English, or Chinese when the user's
// language is Chinese. The string table is read in the chosen language
// directly, so the choice holds whatever the thread's UI language says.
#ifndef VEXA_TOOLS_VEXADESK_UI_TEXT_H
#define VEXA_TOOLS_VEXADESK_UI_TEXT_H

#include <windows.h>

#include <string>
#include <vector>

#include "tools/host/message_language.h"

namespace vexa::vexadesk {

// From a locale name the launcher passes; with none, the user's UI language.
void ChooseUiLanguage(host::MessageLanguage language);
bool UiIsChinese();

// The string table's text; an English one when the language has none.
std::wstring Text(UINT id);
// With its %1... places filled.
std::wstring Text(UINT id, const std::vector<std::wstring>& values);

// The font for every control: the system's message font, or for Chinese
// one that holds Chinese glyphs when the system has one. Owned for the
// program's life.
HFONT UiFont();

}  // namespace vexa::vexadesk

#endif
