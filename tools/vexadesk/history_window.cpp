/*
 * Shows the repair journal in a window of its own and undoes the entry the user picks.
 * OpenHistoryWindow makes the window with a new History, which HistoryProc keeps in the window's
 * user data and frees at WM_DESTROY. Reload reads the journal into `entries` and fills the list
 * from it in reverse, so UndoChosen must turn a row back into an index. After an undo the journal
 * is read again, and the owner is told through kUndone whether the entry has gone.
 */
#include "tools/vexadesk/history_window.h"

#include <commctrl.h>

#include <vector>

#include "tools/host/repair_journal.h"
#include "tools/host/text_encoding.h"
#include "tools/host/journal_undo.h"
#include "tools/vexadesk/desk_messages.h"
#include "tools/vexadesk/list_view.h"
#include "tools/vexadesk/resource.h"
#include "tools/vexadesk/ui_text.h"

namespace vexa::vexadesk {

namespace {

constexpr wchar_t kClass[] = L"VexaDeskHistory";

struct History {
  HWND owner = nullptr;
  std::string journal;
  HWND list = nullptr;
  HWND undo = nullptr;
  HWND result = nullptr;
  std::vector<host::JournalEntry> entries;  // oldest first, as the journal holds them
};

// The one history window, null while none is open. OpenHistoryWindow sets it and WM_DESTROY clears
// it, so a second request brings the first window forward.
HWND g_open = nullptr;

// An entry with no outcome shows as unknown. A recorded outcome other than "done" or "scheduled"
// shows as failed.
std::wstring OutcomeText(const host::JournalEntry& e) {
  if (!e.outcome) return Text(IDS_OUTCOME_UNKNOWN);
  if (*e.outcome == "done") return Text(IDS_OUTCOME_DONE);
  if (*e.outcome == "scheduled") return Text(IDS_OUTCOME_SCHEDULED);
  return Text(IDS_OUTCOME_FAILED);
}

void Reload(History& h) {
  std::string error;
  h.entries.clear();
  ListView_DeleteAllItems(h.list);
  host::RepairJournal journal(h.journal);
  const host::JournalLock lock(journal, &error);
  // A lock that is not held counts as a failed load, so the journal is not read without it.
  const host::RepairJournal::State state =
      lock.Held() ? journal.Load(&h.entries, &error) : host::RepairJournal::State::Failed;
  if (state == host::RepairJournal::State::Failed) {
    // Load may have filled some entries before it failed. Dropping them keeps `entries` in step
    // with the list, which is empty here.
    h.entries.clear();
    SetWindowTextW(h.result, host::Utf8ToWide(error).c_str());
    return;
  }
  if (h.entries.empty()) SetWindowTextW(h.result, Text(IDS_HISTORY_EMPTY).c_str());
  int row = 0;
  for (auto e = h.entries.rbegin(); e != h.entries.rend(); ++e, ++row) {
    AddListRow(h.list, row, {host::Utf8ToWide(e->what), OutcomeText(*e)});
  }
}

// The shared undo, of the chosen entry alone: the entry by its place and
// its text, so a journal another process changed meanwhile undoes nothing
// else.
void UndoChosen(History& h) {
  const int row = ListView_GetNextItem(h.list, -1, LVNI_SELECTED);
  if (row < 0 || static_cast<std::size_t>(row) >= h.entries.size()) return;
  // A repair under way writes the journal too.
  if (SendMessageW(h.owner, kIsBusy, 0, 0)) {
    SetWindowTextW(h.result, Text(IDS_BUSY).c_str());
    return;
  }
  // The list runs newest first and the vector oldest first. With 5 entries, row 0 is index 4 and
  // row 4 is index 0.
  const std::size_t index = h.entries.size() - 1 - static_cast<std::size_t>(row);
  // Copied, because Reload clears `entries` while the text is still needed for kUndone.
  const std::string what = h.entries[index].what;
  const std::size_t before = h.entries.size();
  std::string texts, error;
  host::UndoTally tally;
  const host::UndoStart start = host::UndoJournal(
      h.journal, [&](std::size_t i, const host::JournalEntry& e) { return i == index && e.what == what; },
      [&](const host::JournalEntry&, const host::UndoOutcome& outcome) {
        texts += (texts.empty() ? "" : "; ") + outcome.text;
      },
      &tally, &error);
  if (start != host::UndoStart::Done || !error.empty()) texts += (texts.empty() ? "" : "; ") + error;
  Reload(h);
  // Gone from the journal: undone whole.
  const bool left = start == host::UndoStart::Done && h.entries.size() < before;
  // Sent and not posted: the owner reads `what` through the pointer before the call returns, while
  // this local string still exists.
  SendMessageW(h.owner, kUndone, left ? 1 : 0, reinterpret_cast<LPARAM>(&what));
  // Written last, since Reload may have put its own text in the same line.
  SetWindowTextW(h.result, Text(IDS_UNDO_DONE, {host::Utf8ToWide(texts)}).c_str());
}

void Layout(History& h, HWND window) {
  RECT r;
  GetClientRect(window, &r);
  const int pad = 8, button = 28;
  MoveWindow(h.list, pad, pad, r.right - 2 * pad, r.bottom - 3 * pad - 2 * button, TRUE);
  MoveWindow(h.undo, pad, r.bottom - pad - 2 * button, 220, button, TRUE);
  MoveWindow(h.result, pad, r.bottom - pad - button + 4, r.right - 2 * pad, button - 4, TRUE);
}

// Children start with no size; Layout places them at the WM_SIZE that follows creation. For a
// child window the menu argument carries its control id.
HWND Child(HWND parent, const wchar_t* type, const std::wstring& text, DWORD style, int id) {
  HWND w = CreateWindowExW(0, type, text.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(UiFont()), TRUE);
  return w;
}

LRESULT CALLBACK HistoryProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  // Null for messages that come before WM_CREATE has stored the pointer and after WM_DESTROY has
  // cleared it.
  auto* h = reinterpret_cast<History*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_CREATE: {
      h = static_cast<History*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(h));
      h->list = Child(window, WC_LISTVIEWW, L"", WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
                      IDC_HISTORY_LIST);
      ListView_SetExtendedListViewStyle(h->list, LVS_EX_FULLROWSELECT);
      AddListColumns(h->list, {{IDS_COLUMN_REPAIRED, 480}, {IDS_COLUMN_OUTCOME, 180}});
      h->undo = Child(window, L"BUTTON", Text(IDS_UNDO_BUTTON), WS_TABSTOP | BS_PUSHBUTTON, IDM_UNDO_ENTRY);
      h->result = Child(window, L"STATIC", L"", SS_LEFT | SS_NOPREFIX, IDC_HISTORY_RESULT);
      Reload(*h);
      return 0;
    }
    case WM_SIZE:
      if (h) Layout(*h, window);
      return 0;
    case WM_COMMAND:
      if (h && LOWORD(w) == IDM_UNDO_ENTRY) UndoChosen(*h);
      return 0;
    case WM_DESTROY:
      g_open = nullptr;
      delete h;
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      return 0;
    default: return DefWindowProcW(window, message, w, l);
  }
}

}  // namespace

void OpenHistoryWindow(HWND owner, const std::string& journal) {
  if (g_open) {
    SetForegroundWindow(g_open);
    return;
  }
  static const bool registered = [] {
    WNDCLASSW c = {};
    c.lpfnWndProc = HistoryProc;
    c.hInstance = GetModuleHandleW(nullptr);
    c.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    c.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    c.lpszClassName = kClass;
    return RegisterClassW(&c) != 0;
  }();
  if (!registered) return;
  auto* h = new History;
  h->owner = owner;
  h->journal = journal;
  // The window is owned by `owner`, so Windows destroys it along with the owner, and WM_DESTROY
  // then frees `h`.
  g_open = CreateWindowExW(0, kClass, Text(IDS_HISTORY_TITLE).c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                           CW_USEDEFAULT, 720, 420, owner, nullptr, GetModuleHandleW(nullptr), h);
  if (!g_open) {
    delete h;
    return;
  }
  ShowWindow(g_open, SW_SHOW);
}

}  // namespace vexa::vexadesk
