// Whatever crashes vexascan (a fault in the engine or in the host, an
// exception nobody catches, abort) ends it with exit code 2 and one line on
// standard error, so a crash can never pass for a clean scan. Installed
// first thing in main; the filter runs before the system's own crash
// handling (a debugger under Wine, an error report on Windows) would.
#ifndef VEXA_TOOLS_HOST_CRASH_HANDLER_H
#define VEXA_TOOLS_HOST_CRASH_HANDLER_H

namespace vexa::host {

constexpr unsigned kExitCrashed = 2;

// `program`: the name the line begins with.
void InstallCrashHandler(const char* program = "vexascan");
// In a scan worker the line says that the scan that started it goes on.
void SayCrashEndsWorker();

}  // namespace vexa::host

#endif
