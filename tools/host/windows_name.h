// Whether a name that a folder listing gave (a Linux name, under Wine) can be
// written into a Windows path as it is. A name holding a separator resolves
// to another file when joined (`x\..\README.txt`); a name holding a character
// Windows forbids cannot be opened by its path; a trailing dot or space is
// dropped and a device name (`CON`, `con.d`) opens the device, unless the
// path is a verbatim one (`\\?\`).
//
// Portable (no Win32): rules over UTF-16 text only.
#ifndef VEXA_TOOLS_HOST_WINDOWS_NAME_H
#define VEXA_TOOLS_HOST_WINDOWS_NAME_H

#include <string_view>

namespace vexa::host {

enum class NameForm {
  Plain,       // joins into a path as it is
  Verbatim,    // names the file only in a verbatim path
  Forbidden,   // holds a character no Windows path can: only a substitute opens it
  Separator,   // holds '\' or '/': no path names it
};

NameForm FormOfName(std::u16string_view name);

// A character no Windows path holds anywhere: a control character or one of
// * ? " < > | (':' only after a drive letter, which a name cannot be).
bool IsForbiddenInPath(char16_t c);

// CON, PRN, AUX, NUL, COM1-9, LPT1-9, CONIN$, CONOUT$, in any case, alone or
// before a dot (`con.d`, `aux.c`); a trailing space or dot of the base too.
bool IsDeviceName(std::u16string_view name);

// Whether two paths name the same place once each name's trailing dots and
// spaces are dropped, as Wine drops them from the path a handle reports.
bool SameReportedPath(std::u16string_view a, std::u16string_view b);

}  // namespace vexa::host

#endif
