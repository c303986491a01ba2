#include "tools/vexadesk/details_pane.h"

#include <commctrl.h>

#include <string>

#include "tools/vexadesk/resource.h"
#include "tools/vexadesk/ui_text.h"

namespace vexa::vexadesk {

namespace {

void AddRow(HWND pane, int row, std::wstring name, std::wstring value) {
  LVITEMW item = {};
  item.mask = LVIF_TEXT;
  item.iItem = row;
  item.pszText = name.data();
  SendMessageW(pane, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  item.iSubItem = 1;
  item.pszText = value.data();
  SendMessageW(pane, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
}

}  // namespace

HWND CreateDetailsPane(HWND parent, int id) {
  HWND pane = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                              WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_NOSORTHEADER, 0, 0, 0, 0, parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  if (!pane) return nullptr;
  ListView_SetExtendedListViewStyle(pane, LVS_EX_FULLROWSELECT);
  const UINT titles[] = {IDS_COLUMN_PROPERTY, IDS_COLUMN_VALUE};
  const int widths[] = {160, 700};
  for (int c = 0; c < 2; ++c) {
    std::wstring title = Text(titles[c]);
    LVCOLUMNW column = {};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.pszText = title.data();
    column.cx = widths[c];
    column.iSubItem = c;
    SendMessageW(pane, LVM_INSERTCOLUMNW, c, reinterpret_cast<LPARAM>(&column));
  }
  return pane;
}

void ShowDetails(HWND pane, const Finding* finding) {
  SendMessageW(pane, WM_SETREDRAW, FALSE, 0);
  ListView_DeleteAllItems(pane);
  if (finding) {
    int row = 0;
    for (const auto& [name, value] : finding->properties) AddRow(pane, row++, name, value);
    if (!finding->why.empty() && finding->kind != FindingKind::Error)
      AddRow(pane, row++, Text(IDS_COLUMN_STATE), finding->why);
  }
  SendMessageW(pane, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(pane, nullptr, TRUE);
}

}  // namespace vexa::vexadesk
