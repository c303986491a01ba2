// The path the engine is given for a file. The engine takes ANSI paths of
// fewer than MAX_PATH bytes; a Linux file name may hold characters the code
// page cannot (`Főtanúsítvány.crt` under GBK), a deep path may be too long,
// and a name may hold what no Windows path can carry as it is
// (windows_name.h). For those the engine gets a substitute: the file's short
// (8.3) path, or its verbatim (`\\?\`) path, but only one proven to open the
// file the walk found (file_identity.h), which the scan proves again after
// the engine has opened it: a sibling literally named like the short name,
// or a name such as `x\..\README.txt`, never stands in for it. The user
// still sees the real name.
#ifndef VEXA_TOOLS_HOST_ENGINE_PATH_H
#define VEXA_TOOLS_HOST_ENGINE_PATH_H

#include <optional>
#include <string>

#include "tools/host/file_identity.h"

namespace vexa::host {

struct EnginePath {
  std::string ansi;  // what ScanFile opens; empty: none, and `error` (UTF-8) says why
  std::string error;
  // Set when `ansi` is a substitute: the file it must still open once the
  // engine is done with it.
  std::optional<FileIdentity> proven;
};

// A file the user named by its Windows path.
EnginePath EnginePathOf(const std::wstring& path);
// An entry of the listing of `folder` (a path the engine may be given,
// verbatim or not): its name and its short name as listed (or empty).
EnginePath EnginePathOfEntry(const std::wstring& folder, const std::wstring& name, const std::wstring& short_name);

// A path of `folder` (as above) under which the walk lists the subfolder
// `name` and the engine opens what is in it, proven to be that folder; empty
// when there is none.
std::wstring FolderPathOfEntry(const std::wstring& folder, const std::wstring& name, const std::wstring& short_name);

// The error of a file or folder whose name no path can carry and that no
// proven substitute opens.
extern const char kNoWindowsForm[];
// The error of a file whose substitute path opened another file after the scan.
extern const char kSubstituteChanged[];

}  // namespace vexa::host

#endif
