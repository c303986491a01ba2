/*
 * Shows the findings in a virtual list view, which stores no rows and asks for each cell as it
 * draws. `order_` maps a screen row to an index in `findings_`; sorting moves only `order_`, so
 * indexes held elsewhere, such as by a running repair, stay valid. After findings are added,
 * Appended must run to give them rows. Ticks live in the findings themselves and are drawn through
 * the state image.
 */
#include "tools/vexadesk/findings_list.h"

#include <algorithm>

#include "tools/vexadesk/list_view.h"
#include "tools/vexadesk/resource.h"
#include "tools/vexadesk/ui_text.h"

namespace vexa::vexadesk {

namespace {

// The values are the list's subitem numbers, so they must follow the order of the columns added in
// Create.
enum Column { kFound, kWhere, kKind, kRepair, kState };

}  // namespace

std::wstring KindText(FindingKind kind) {
  switch (kind) {
    case FindingKind::File: return Text(IDS_KIND_FILE);
    case FindingKind::Registry: return Text(IDS_KIND_REGISTRY);
    case FindingKind::Ini: return Text(IDS_KIND_INI);
    case FindingKind::Error: return Text(IDS_KIND_ERROR);
    default: return Text(IDS_KIND_UNKNOWN);
  }
}

std::wstring RepairText(FindingKind kind) {
  switch (kind) {
    case FindingKind::File: return Text(IDS_REPAIR_QUARANTINE);
    case FindingKind::Registry: return Text(IDS_REPAIR_REGISTRY);
    case FindingKind::Ini: return Text(IDS_REPAIR_INI);
    default: return Text(IDS_REPAIR_NONE);
  }
}

std::wstring FindingsList::StateText(const Finding& f) {
  switch (f.state) {
    case FindingState::Found: return Text(IDS_STATE_FOUND);
    case FindingState::Repaired: return Text(IDS_STATE_REPAIRED);
    // These states carry their reason in the cell, which therefore also counts when sorting by
    // this column.
    case FindingState::Scheduled: return Text(IDS_STATE_SCHEDULED) + L": " + f.why;
    case FindingState::Failed: return Text(IDS_STATE_FAILED) + L": " + f.why;
    case FindingState::Undone: return Text(IDS_STATE_UNDONE);
    default: return Text(IDS_STATE_NOT_EXAMINED) + L": " + f.why;
  }
}

HWND FindingsList::Create(HWND parent, int id) {
  // LVS_OWNERDATA makes the list virtual: it needs a row count from SetItemCountEx and answers to
  // LVN_GETDISPINFO.
  list_ = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                          WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS, 0, 0,
                          0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  if (!list_) return nullptr;
  ListView_SetExtendedListViewStyle(list_, LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES | LVS_EX_GRIDLINES);
  // In virtual mode the check boxes are the window's to keep: the list asks.
  ListView_SetCallbackMask(list_, LVIS_STATEIMAGEMASK);
  AddListColumns(list_, {{IDS_COLUMN_FOUND, 170},
                         {IDS_COLUMN_WHERE, 330},
                         {IDS_COLUMN_KIND, 70},
                         {IDS_COLUMN_REPAIR, 190},
                         {IDS_COLUMN_STATE, 150}});
  return list_;
}

std::wstring FindingsList::Cell(const Finding& f, int column) const {
  switch (column) {
    case kFound: return f.name;
    case kWhere: return f.where;
    case kKind: return KindText(f.kind);
    case kRepair: return f.kind == FindingKind::Error ? Text(IDS_REPAIR_NONE) : RepairText(f.kind);
    default: return StateText(f);
  }
}

void FindingsList::Appended() {
  // Each new row in its place: sorting the whole list per row would cost a
  // scan of many findings more and more.
  for (std::size_t i = order_.size(); i < findings_.size(); ++i) {
    // A negative column means no sorting yet: rows stay in order of arrival.
    if (sort_column_ < 0) {
      order_.push_back(i);
      continue;
    }
    // upper_bound lands behind equal rows, so ties keep their arrival order: with names A, B, B, C
    // a new B goes to row 3. It relies on `order_` being sorted by the current column.
    const auto at = std::upper_bound(order_.begin(), order_.end(), i, [&](std::size_t a, std::size_t b) {
      return Before(a, b);
    });
    order_.insert(at, i);
  }
  // NOSCROLL keeps the user's scroll position while findings stream in.
  ListView_SetItemCountEx(list_, static_cast<int>(order_.size()), LVSICF_NOSCROLL);
  InvalidateRect(list_, nullptr, FALSE);
}

void FindingsList::Cleared() {
  // `findings_` is not touched here; the next Appended starts again from index 0 and gives a row
  // to whatever it then holds.
  order_.clear();
  ListView_SetItemCountEx(list_, 0, 0);
}

void FindingsList::Changed(std::size_t index) {
  // `index` is a finding, not a row, so its row has to be searched for.
  for (std::size_t row = 0; row < order_.size(); ++row)
    if (order_[row] == index) ListView_RedrawItems(list_, static_cast<int>(row), static_cast<int>(row));
}

void FindingsList::ChooseAll(bool chosen) {
  // Ticks only untreated findings that can be repaired; with `chosen` false the whole list is
  // unticked.
  for (Finding& f : findings_) f.chosen = chosen && f.CanRepair() && f.state == FindingState::Found;
  InvalidateRect(list_, nullptr, FALSE);
}

// Gives finding indexes, not rows, in the order the rows stand on screen.
std::vector<std::size_t> FindingsList::Chosen() const {
  std::vector<std::size_t> chosen;
  for (std::size_t row = 0; row < order_.size(); ++row)
    if (findings_[order_[row]].chosen) chosen.push_back(order_[row]);
  return chosen;
}

long FindingsList::Focused() const {
  const int row = ListView_GetNextItem(list_, -1, LVNI_FOCUSED);
  // The focused row is translated to its finding's index; -1 means that no row has the focus.
  return row >= 0 && static_cast<std::size_t>(row) < order_.size() ? static_cast<long>(order_[row]) : -1;
}

bool FindingsList::Before(std::size_t a, std::size_t b) const {
  const int c = lstrcmpiW(Cell(findings_[a], sort_column_).c_str(), Cell(findings_[b], sort_column_).c_str());
  // Descending order swaps the comparison instead of negating it: equal cells must give false both
  // ways, as the sort and upper_bound require a strict order.
  return ascending_ ? c < 0 : c > 0;
}

void FindingsList::Sort() {
  // Being stable, the sort keeps the previous order among equal cells, so sorting by name and then
  // by kind leaves the names sorted within each kind.
  std::stable_sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) { return Before(a, b); });
}

void FindingsList::Toggle(int row) {
  if (row < 0 || static_cast<std::size_t>(row) >= order_.size()) return;
  Finding& f = findings_[order_[row]];
  // A tick can be removed at will, but set only on a finding that can be repaired.
  f.chosen = !f.chosen && f.CanRepair();
  ListView_RedrawItems(list_, row, row);
}

// Returns true when the notification was handled, with `result` as the answer. `selection` is only
// ever set to true here, so the caller must start it at false.
bool FindingsList::OnNotify(NMHDR* header, LRESULT& result, bool& selection) {
  result = 0;
  switch (header->code) {
    case LVN_GETDISPINFOW: {
      LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(header)->item;
      // The list may ask for a row that `order_` does not hold; the request is then answered
      // without text.
      if (item.iItem < 0 || static_cast<std::size_t>(item.iItem) >= order_.size()) return true;
      const Finding& f = findings_[order_[item.iItem]];
      if (item.mask & LVIF_TEXT) {
        cell_ = Cell(f, item.iSubItem);
        // Copied into the list's own buffer and cut to its size, terminator included.
        lstrcpynW(item.pszText, cell_.c_str(), item.cchTextMax);
      }
      if (item.mask & LVIF_STATE) {
        // State image 1 is the empty check box and 2 the ticked one.
        item.state = INDEXTOSTATEIMAGEMASK(f.chosen ? 2 : 1);
        item.stateMask = LVIS_STATEIMAGEMASK;
      }
      return true;
    }
    case LVN_COLUMNCLICK: {
      const int column = reinterpret_cast<NMLISTVIEW*>(header)->iSubItem;
      // Compared before `sort_column_` is overwritten: a second click on the same column reverses
      // the order, another column starts ascending.
      ascending_ = column == sort_column_ ? !ascending_ : true;
      sort_column_ = column;
      Sort();
      InvalidateRect(list_, nullptr, FALSE);
      // The focus stays on its row number, which may now stand for another finding, so the caller
      // is told to look again.
      selection = true;
      return true;
    }
    case NM_CLICK: {
      LVHITTESTINFO hit = {};
      hit.pt = reinterpret_cast<NMITEMACTIVATE*>(header)->ptAction;
      // Only a click on the check box toggles; elsewhere in the row it just selects.
      if (ListView_SubItemHitTest(list_, &hit) >= 0 && (hit.flags & LVHT_ONITEMSTATEICON)) Toggle(hit.iItem);
      return true;
    }
    case LVN_KEYDOWN:
      if (reinterpret_cast<NMLVKEYDOWN*>(header)->wVKey == VK_SPACE) {
        // Each selected row flips by itself, so a mixed selection stays mixed.
        for (int row = ListView_GetNextItem(list_, -1, LVNI_SELECTED); row >= 0;
             row = ListView_GetNextItem(list_, row, LVNI_SELECTED))
          Toggle(row);
      }
      return true;
    case LVN_ITEMCHANGED:
      selection = true;
      return true;
    default: return false;
  }
}

}  // namespace vexa::vexadesk
