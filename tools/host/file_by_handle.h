// Renaming and removing a file through the handle that checked it. By
// path, the platform may act on whatever the name leads to by then: under
// Wine a move or delete of a name that is a link acts on the link's target.
// Through a handle, the name the handle was opened by is what changes, a
// link put there meanwhile included, never the file it leads to. Vista and
// later, as the hosts need.
#ifndef VEXA_TOOLS_HOST_FILE_BY_HANDLE_H
#define VEXA_TOOLS_HOST_FILE_BY_HANDLE_H

#include <windows.h>

#include <string>

namespace vexa::host {

// The handle needs DELETE access. ERROR_SUCCESS or the platform's error;
// without `replace`, a file that has the new name stays and the rename fails.
DWORD RenameByHandle(HANDLE file, const std::wstring& newPath, bool replace);
bool RemoveByHandle(HANDLE file);

}  // namespace vexa::host

#endif
