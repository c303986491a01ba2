// Operations on files that are in use now, carried out when the system
// next starts: the platform's delayed move on the NT family, the [Rename]
// section of Wininit.ini in the Windows folder on Windows 9x.
#ifndef VEXA_REPAIR_RESTART_SCHEDULE_H
#define VEXA_REPAIR_RESTART_SCHEDULE_H

namespace vexa::repair {

// Moves source to target at the next restart, replacing a file of that
// name; deletes source then when target is null. True when the operation
// was recorded.
bool ScheduleAtRestart(const char* source, const char* target);

}  // namespace vexa::repair

#endif
