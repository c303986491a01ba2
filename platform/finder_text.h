// The path texts of a folder listing: where a pattern's folder ends, how a
// listed name joins it, and a name's extension and title. Multibyte-aware:
// a separator or dot is never the trail byte of a double-byte character.
#ifndef VEXA_PLATFORM_FINDER_TEXT_H
#define VEXA_PLATFORM_FINDER_TEXT_H

#include <string>
#include <string_view>

#include "platform/mbcs_text.h"

namespace vexa::text {

// The folder part of a full path: cut at the last backslash or slash,
// whichever comes later; the whole text when it has neither.
std::string_view FolderOfPattern(std::string_view fullPath, const CodePage& cp);

// root + separator + name; no separator when the root already ends in a
// backslash or a slash.
std::string JoinFolderAndName(std::string_view root, char separator, std::string_view name, const CodePage& cp);

// From the last dot of the name to its end, the dot included; empty for a
// name without a dot.
std::string_view NameExtension(std::string_view name, const CodePage& cp);
// The name without its extension.
std::string_view NameTitle(std::string_view name, const CodePage& cp);

}  // namespace vexa::text

#endif
