// The details pane: every property of the focused finding's report item,
// one row each.
#ifndef VEXA_TOOLS_VEXADESK_DETAILS_PANE_H
#define VEXA_TOOLS_VEXADESK_DETAILS_PANE_H

#include <windows.h>

#include "tools/vexadesk/finding.h"

namespace vexa::vexadesk {

HWND CreateDetailsPane(HWND parent, int id);
// `finding` null: the pane empties.
void ShowDetails(HWND pane, const Finding* finding);

}  // namespace vexa::vexadesk

#endif
