/*
 * Builds a two-column list and refills it from scratch each time a finding is shown. The rows are
 * copies of the finding's texts, so the pane has to be filled again when the finding changes.
 */
#include "tools/vexadesk/details_pane.h"

#include <commctrl.h>

#include <string>

#include "tools/vexadesk/list_view.h"
#include "tools/vexadesk/resource.h"
#include "tools/vexadesk/ui_text.h"

namespace vexa::vexadesk {

HWND CreateDetailsPane(HWND parent, int id) {
  HWND pane = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                              WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_NOSORTHEADER, 0, 0, 0, 0, parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  if (!pane) return nullptr;
  ListView_SetExtendedListViewStyle(pane, LVS_EX_FULLROWSELECT);
  AddListColumns(pane, {{IDS_COLUMN_PROPERTY, 160}, {IDS_COLUMN_VALUE, 700}});
  return pane;
}

void ShowDetails(HWND pane, const Finding* finding) {
  // Drawing is off while the rows are replaced, to avoid flicker; it must be turned on again on
  // the way out, null finding included.
  SendMessageW(pane, WM_SETREDRAW, FALSE, 0);
  ListView_DeleteAllItems(pane);
  if (finding) {
    int row = 0;
    for (const auto& [name, value] : finding->properties) AddListRow(pane, row++, {name, value});
    // An error finding already carries `why` as its Error property, so a state row would show it
    // twice.
    if (!finding->why.empty() && finding->kind != FindingKind::Error)
      AddListRow(pane, row++, {Text(IDS_COLUMN_STATE), finding->why});
  }
  SendMessageW(pane, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(pane, nullptr, TRUE);
}

}  // namespace vexa::vexadesk
