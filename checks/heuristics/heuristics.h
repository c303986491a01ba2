// The drive and file-system heuristics that open mode 4, in the order the
// mode runs them. Each reports its findings as file items and sends its
// locations; none tests the stop event (the folder walks after them do).
#ifndef VEXA_CHECKS_HEURISTICS_HEURISTICS_H
#define VEXA_CHECKS_HEURISTICS_HEURISTICS_H

#include "checks/check_program.h"

namespace vexa::checks::heuristics {

// Files in the root of a fixed drive named like a program of the system or
// Windows folder; fills the context's system file names first.
void CheckRootSameNameFiles(CheckContext& context);
// Programs dressed as documents ("report.doc.exe") in the drive roots, the
// documents folder, the system folder and the Windows folder.
void CheckDeceptiveExtensions(CheckContext& context);
// An autorun.inf file in the root of a fixed drive.
void CheckAutorunInf(CheckContext& context);
// Image File Execution Options entries whose "Debugger" starts a program
// that is no known debugging tool.
void CheckDebuggerHijack(CheckContext& context);

}  // namespace vexa::checks::heuristics

#endif
