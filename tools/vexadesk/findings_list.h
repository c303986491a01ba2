// The findings pane: a report-view ListView in virtual mode over the
// window's own vector of findings (thousands of rows cost nothing), with a
// check box per row for choosing what to repair, sorted by the column
// whose header was clicked.
#ifndef VEXA_TOOLS_VEXADESK_FINDINGS_LIST_H
#define VEXA_TOOLS_VEXADESK_FINDINGS_LIST_H

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "tools/vexadesk/finding.h"

namespace vexa::vexadesk {

class FindingsList {
 public:
  explicit FindingsList(std::vector<Finding>& findings) : findings_(findings) {}

  HWND Create(HWND parent, int id);
  HWND Handle() const { return list_; }

  // The findings vector grew or was cleared, or rows changed.
  void Appended();
  void Cleared();
  void Changed(std::size_t index);

  void ChooseAll(bool chosen);
  std::vector<std::size_t> Chosen() const;
  // The finding of the focused row, or -1.
  long Focused() const;

  // WM_NOTIFY from the list; true when it was handled. `selection` is set
  // when the focused row changed.
  bool OnNotify(NMHDR* header, LRESULT& result, bool& selection);

 private:
  static std::wstring StateText(const Finding& f);
  std::wstring Cell(const Finding& f, int column) const;
  bool Before(std::size_t a, std::size_t b) const;  // in the chosen order
  void Sort();
  void Toggle(int row);

  std::vector<Finding>& findings_;
  std::vector<std::size_t> order_;  // row -> finding
  HWND list_ = nullptr;
  int sort_column_ = -1;
  bool ascending_ = true;
  std::wstring cell_;  // the text handed out by the last LVN_GETDISPINFO
};

// The texts the list shows for a kind and the repair it would get.
std::wstring KindText(FindingKind kind);
std::wstring RepairText(FindingKind kind);

}  // namespace vexa::vexadesk

#endif
