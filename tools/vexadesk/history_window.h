// The history window: the repair journal, newest repair first, and the
// undo of a chosen entry. Undone entries leave the journal, unless undo
// says one may yet work later (then it stays, as `vexascan undo` keeps it).
// The main window hears of each undo through kUndone.
#ifndef VEXA_TOOLS_VEXADESK_HISTORY_WINDOW_H
#define VEXA_TOOLS_VEXADESK_HISTORY_WINDOW_H

#include <windows.h>

#include <string>

namespace vexa::vexadesk {

// Opens the window, or brings it forward when it is open.
void OpenHistoryWindow(HWND owner, const std::string& journal);

}  // namespace vexa::vexadesk

#endif
