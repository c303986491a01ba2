// The lead-byte table of the process's active ANSI code page.
#ifndef VEXA_PLATFORM_ANSI_CODE_PAGE_H
#define VEXA_PLATFORM_ANSI_CODE_PAGE_H

#include "platform/mbcs_text.h"

namespace vexa::platform {

const text::CodePage& ActiveCodePage();

}  // namespace vexa::platform

#endif
