// The main window: the actions (buttons and menus), the live progress, the
// findings list, the details pane and the status line. It runs one task at
// a time (loading the engine, a scan, a check, repairs); tasks run off this
// thread and post what they find, so the window never waits for them.
#ifndef VEXA_TOOLS_VEXADESK_MAIN_WINDOW_H
#define VEXA_TOOLS_VEXADESK_MAIN_WINDOW_H

#include <windows.h>

#include "tools/vexadesk/desk_command_line.h"

namespace vexa::vexadesk {

constexpr wchar_t kMainWindowClass[] = L"VexaDeskWindow";

// Makes and shows the window; `options` says what to do once the engine
// is ready. Null when the window could not be made.
HWND CreateMainWindow(const DeskOptions& options, int show);
// The window's keys, for the message loop.
HACCEL MainAccelerators();

}  // namespace vexa::vexadesk

#endif
