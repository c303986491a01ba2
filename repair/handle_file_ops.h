// Renaming and deleting a file through a handle open on it: the operation
// acts on the file that handle has open, whatever its name leads to by
// then. The platform's native calls are bound at run time; Windows 9x has
// none of them.
#ifndef VEXA_REPAIR_HANDLE_FILE_OPS_H
#define VEXA_REPAIR_HANDLE_FILE_OPS_H

#include <windows.h>

#include <string>

namespace vexa::repair {

// False where the platform cannot rename or delete through a handle.
bool HandleFileOpsAvailable();

// Each answers a Win32 error code, ERROR_SUCCESS when done. The handle
// needs DELETE access for a rename or delete, FILE_WRITE_ATTRIBUTES for
// the attributes. A rename never replaces a file of the new name.
DWORD RenameOpenFile(HANDLE file, const std::wstring& newPath);
DWORD DeleteOpenFile(HANDLE file);  // the file goes when its last handle closes
DWORD SetOpenFileAttributes(HANDLE file, DWORD attributes);

// The full path the platform has the open file under (links resolved),
// without the "\\?\" prefix; false where the platform cannot say.
bool OpenFilePath(HANDLE file, std::wstring* path);

}  // namespace vexa::repair

#endif
