// The path the engine is given for a file. The engine takes ANSI paths of
// fewer than MAX_PATH bytes; a Linux file name may hold characters the code
// page cannot (`Főtanúsítvány.crt` under GBK), and a deep path may be too
// long, or hold characters no Windows path can (a line break). For those
// the engine gets the file's short (8.3) path, which the system makes for
// exactly this; the user still sees the real name.
#ifndef VEXA_TOOLS_HOST_ENGINE_PATH_H
#define VEXA_TOOLS_HOST_ENGINE_PATH_H

#include <string>

namespace vexa::host {

// The ANSI path, or empty with `error` (UTF-8) saying why there is none.
// `short_named`: the same path with the file's short name from the folder
// listing as its last part, or empty.
std::string EnginePathOf(const std::wstring& path, const std::wstring& short_named, std::string& error);

}  // namespace vexa::host

#endif
