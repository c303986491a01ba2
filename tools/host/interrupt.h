// Ctrl+C and Ctrl+Break: the first press asks the running command to stop
// cleanly (and still print its summary); a second press ends the program.
#ifndef VEXA_TOOLS_HOST_INTERRUPT_H
#define VEXA_TOOLS_HOST_INTERRUPT_H

#include <windows.h>

namespace vexa::host {

void InstallInterruptHandler();
// Manual-reset event, signalled by the first press.
HANDLE InterruptEvent();
bool InterruptRequested();
// A window's Stop asks as the first press does; Clear readies the next run.
void RequestInterrupt();
void ClearInterrupt();

}  // namespace vexa::host

#endif
