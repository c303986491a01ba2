/*
 * Fills report-view lists by sending list-view messages: AddListColumns first makes the columns,
 * then AddListRow puts in text row by row.
 */
#include "tools/vexadesk/list_view.h"

#include <commctrl.h>

#include "tools/vexadesk/ui_text.h"

namespace vexa::vexadesk {

void AddListColumns(HWND list, std::initializer_list<ListColumn> columns) {
  int c = 0;
  for (const ListColumn& wanted : columns) {
    std::wstring title = Text(wanted.title);
    LVCOLUMNW column = {};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.pszText = title.data();
    column.cx = wanted.width;
    column.iSubItem = c;
    SendMessageW(list, LVM_INSERTCOLUMNW, c++, reinterpret_cast<LPARAM>(&column));
  }
}

void AddListRow(HWND list, int row, std::vector<std::wstring> cells) {
  LVITEMW item = {};
  item.mask = LVIF_TEXT;
  item.iItem = row;
  for (std::size_t c = 0; c < cells.size(); ++c) {
    item.iSubItem = static_cast<int>(c);
    item.pszText = cells[c].data();
    // The first cell creates the row and the later ones set texts in it. For row 3 with two cells,
    // an insert at 3 is followed by a set-text for subitem 1.
    SendMessageW(list, c == 0 ? LVM_INSERTITEMW : LVM_SETITEMTEXTW, c == 0 ? 0 : row, reinterpret_cast<LPARAM>(&item));
  }
}

}  // namespace vexa::vexadesk
