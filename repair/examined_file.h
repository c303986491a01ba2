// Deleting or quarantining exactly the file that was examined. The path is
// taken as the file system spells it and must name one entry; the entry is
// never a symbolic or hard link or another reparse point; the file open under it must be
// the one the scan examined (same volume and file index) when the item
// recorded it. The file is first renamed, through the handle that checked
// it, to a private name in its folder (vexa-repair-*.tmp); only when the
// file found under that name is still the same one is it deleted or given
// its new name. A failure before that rename leaves everything as it was;
// one after it gives the file its name back, except when what the private
// name holds is not the file checked (an entry swapped meanwhile), which
// stays under the private name. Every outcome is read back from disk.
#ifndef VEXA_REPAIR_EXAMINED_FILE_H
#define VEXA_REPAIR_EXAMINED_FILE_H

#include <windows.h>

#include <string>

#include "platform/file_identity.h"
#include "vexa.h"

namespace vexa::repair {

// Reasons a repair gives besides the platform's own error codes (vexa.h).
constexpr DWORD kReachedThroughLink = VEXA_REASON_LINK;
constexpr DWORD kNotTheExaminedFile = VEXA_REASON_NOT_EXAMINED;
constexpr DWORD kOutcomeNotOnDisk = VEXA_REASON_NOT_ON_DISK;

struct FileActionOutcome {
  HRESULT hr = E_FAIL;  // S_OK done, S_FALSE scheduled for the next restart, E_FAIL not done
  DWORD reason = ERROR_SUCCESS;  // why it was scheduled or not done
};

// `rename`: to the spelled path followed by ".malicious"; else delete.
FileActionOutcome ActOnExaminedFile(const std::wstring& path, bool rename, const platform::FileIdentity& examined);

}  // namespace vexa::repair

#endif
