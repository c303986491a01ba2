// Conversions at the program's edges. Inside, every text is UTF-8; the
// engine's narrow texts and the paths are in the ANSI code page (GBK on the
// target systems) and BSTRs are UTF-16.
#ifndef VEXA_TOOLS_HOST_TEXT_ENCODING_H
#define VEXA_TOOLS_HOST_TEXT_ENCODING_H

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "tools/host/message_language.h"

namespace vexa::host {

std::string AnsiToUtf8(std::string_view ansi);
std::string WideToUtf8(std::wstring_view wide);
std::wstring Utf8ToWide(std::string_view utf8);
// The UTF-16 of a text that is whole UTF-8 with no NUL in it, or nothing:
// a name read back from a file is taken exactly or not at all.
std::optional<std::wstring> Utf8ToWideExact(std::string_view utf8);
// The text in the ANSI code page, or nothing when it holds a character the
// code page has no byte sequence for (no best-fit replacements).
std::optional<std::string> WideToAnsiExact(std::wstring_view wide);

// Chooses the language of ErrorText for the rest of the process; set once,
// before any thread that reports errors starts.
void SetMessageLanguage(MessageLanguage language);
// The chosen language, or the user's when none was chosen, is Chinese: the
// engine's own texts need no English rendering beside them.
bool MessagesInChinese();
// The system's text for a Win32 error code on one line, in the chosen
// language when the system has it, else in the system's own.
std::string ErrorText(DWORD error);
// 0x%08X: how HRESULTs and registry root handles are shown.
std::string Hex32(unsigned long value);

}  // namespace vexa::host

#endif
