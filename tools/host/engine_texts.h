// The engine's own fixed texts (detection names, descriptions, check
// locations; Chinese, as the engine sends them) and their English
// renderings. The host keeps the engine's text and shows the rendering
// beside it on a locale that is not Chinese; JSON carries both.
//
// Portable (no Win32): texts are UTF-8, as the host holds them once read.
#ifndef VEXA_TOOLS_HOST_ENGINE_TEXTS_H
#define VEXA_TOOLS_HOST_ENGINE_TEXTS_H

#include <optional>
#include <string>
#include <string_view>

namespace vexa::host {

// The English rendering of one of the engine's fixed texts, or none for any
// other text (a name from a signature library, a path). A location that
// begins with a fixed text ("正在检查驱动器 C:") keeps what follows it.
std::optional<std::string> EnglishOfEngineText(std::string_view text);

// The text as a reader sees it: "rendering (engine's text)" when `english`
// and the text has one, else the text unchanged.
std::string ReadableEngineText(std::string_view text, bool english);

}  // namespace vexa::host

#endif
