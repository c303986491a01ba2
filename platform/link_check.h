// Whether an open file was reached through a link. Writing to, or removing,
// a file by a name that a link put there changes a file somewhere else.
//
// Windows opens a symbolic link itself under FILE_FLAG_OPEN_REPARSE_POINT
// and marks it a reparse point. Wine (8) shows a Linux symbolic link to a
// file as its target in every attribute, index and listing, and follows it
// even then, and DeleteFile of the link removes the target; but the path
// it gives for the handle is the target's real one. So the handle's final
// path is compared with the folder's final path and the name the folder
// lists: they differ exactly when the last name was a link.
#ifndef VEXA_PLATFORM_LINK_CHECK_H
#define VEXA_PLATFORM_LINK_CHECK_H

#include <windows.h>

#include <string>

namespace vexa::platform {

// True for a handle opened (best with FILE_FLAG_OPEN_REPARSE_POINT) by
// `path` through a symbolic link or other reparse point, or for a file with
// more than one name (a hard link writes into the other name's file too);
// true as well when it cannot be told.
bool ReachedThroughLink(HANDLE file, const std::wstring& path);

// The path the platform has the open file under, links resolved, in the
// "\\?\" form; false where the platform cannot say (before Vista).
bool FinalPathOf(HANDLE file, std::wstring* path);

}  // namespace vexa::platform

#endif
