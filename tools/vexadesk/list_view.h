// What the report-view lists of the window share: their columns, titled
// from the string table, and rows of text.
#ifndef VEXA_TOOLS_VEXADESK_LIST_VIEW_H
#define VEXA_TOOLS_VEXADESK_LIST_VIEW_H

#include <windows.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace vexa::vexadesk {

struct ListColumn {
  UINT title;  // a string table text
  int width;
};

void AddListColumns(HWND list, std::initializer_list<ListColumn> columns);
// A row at `row`, one text per column.
void AddListRow(HWND list, int row, std::vector<std::wstring> cells);

}  // namespace vexa::vexadesk

#endif
