// Texts with numbered places (%1 to %9) that the string table's sentences
// hold, so each language orders its words its own way. Portable.
#ifndef VEXA_TOOLS_VEXADESK_TEXT_TEMPLATE_H
#define VEXA_TOOLS_VEXADESK_TEXT_TEMPLATE_H

#include <string>
#include <vector>

namespace vexa::vexadesk {

// %N becomes the Nth of `values` (an empty text when there is none); %%
// becomes %; any other % stays.
std::wstring FillTemplate(const std::wstring& text, const std::vector<std::wstring>& values);

// Seconds as m:ss, or h:mm:ss from an hour on.
std::wstring ElapsedText(unsigned long long seconds);

}  // namespace vexa::vexadesk

#endif
