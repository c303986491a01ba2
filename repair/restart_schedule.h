// Operations on files that are in use now, carried out when the system
// next starts: the platform's delayed move on the NT family, the [Rename]
// section of Wininit.ini in the Windows folder on Windows 9x.
#ifndef VEXA_REPAIR_RESTART_SCHEDULE_H
#define VEXA_REPAIR_RESTART_SCHEDULE_H

#include <windows.h>

#include <string>

namespace vexa::repair {

// Moves source to target at the next restart, never over a file of that
// name (the move is then not carried out); deletes source then when target
// is null. True when the operation was recorded; else false with the
// reason in *error.
bool ScheduleAtRestart(const std::wstring& source, const std::wstring* target, DWORD* error);

}  // namespace vexa::repair

#endif
