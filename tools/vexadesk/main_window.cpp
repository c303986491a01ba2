/*
 * Runs the main window: it loads the engine, starts scans, system checks and repairs, and shows
 * what they find. The window's state is one Desk, made by CreateMainWindow, reached through the
 * window's user data and freed at WM_NCDESTROY. One task runs at a time, opened by BeginTask and
 * closed by EndTask. Work threads leave results in the inboxes and wake the window with a message,
 * so findings and controls are changed on the window's thread by the handlers in MainProc. An end
 * message empties the inbox once more before the task is closed.
 */
#include "tools/vexadesk/main_window.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>
#include <shlobj.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/host/engine_session.h"
#include "tools/host/interrupt.h"
#include "tools/host/shown_path.h"
#include "tools/host/text_encoding.h"
#include "tools/vexadesk/check_sink.h"
#include "tools/vexadesk/desk_messages.h"
#include "tools/vexadesk/desk_output.h"
#include "tools/vexadesk/details_pane.h"
#include "tools/vexadesk/findings_list.h"
#include "tools/vexadesk/history_window.h"
#include "tools/vexadesk/progress_record.h"
#include "tools/vexadesk/repair_job.h"
#include "tools/vexadesk/resource.h"
#include "tools/vexadesk/scan_job.h"
#include "tools/vexadesk/text_template.h"
#include "tools/vexadesk/ui_text.h"
#include "tools/vexadesk/work_thread.h"

namespace vexa::vexadesk {

using host::Utf8ToWide;
using host::WideToUtf8;

namespace {

constexpr UINT_PTR kProgressTimer = 1;
constexpr UINT kProgressMs = 100;  // a few updates a second, whatever the work's pace
constexpr int kPad = 6, kButtonHeight = 28, kProgressHeight = 20, kDetailsHeight = 150;

// The task under way. The Begin functions refuse to start unless it is None, which also keeps the
// findings from being cleared while a repair refers to them by index.
enum class Task { None, Loading, Scan, Check, Repair };

// What the loading thread hands the window in kEngineReady. `engine` is null when the load failed,
// and `messages` then says why.
struct EngineReady {
  std::unique_ptr<host::EngineSession> engine;
  std::vector<std::wstring> messages;
};

// All state of one main window. Members are destroyed in reverse order of declaration, so the sink
// and the work threads go before the engine, the inboxes and the record they were given. Keep that
// order when adding members. `list` refers to `findings` and has to come after it.
struct Desk {
  DeskOptions options;
  HWND window = nullptr;
  HWND progress = nullptr;
  HWND details = nullptr;
  HWND status = nullptr;
  std::vector<HWND> buttons;
  std::vector<Finding> findings;
  FindingsList list{findings};
  ProgressRecord record;
  // Made with the window: they post to it.
  std::unique_ptr<Inbox<Finding>> found;
  std::unique_ptr<Inbox<RepairOutcome>> repaired_inbox;
  std::unique_ptr<host::EngineSession> engine;
  std::unique_ptr<WorkThread> work;
  // Scans that have told their end and are still ending their workers.
  std::vector<std::unique_ptr<WorkThread>> retiring;
  std::unique_ptr<CheckSink> sink;
  // Mode 2 puts some open commands right by itself: taken before it runs.
  std::optional<host::RestoredCommands> restored;
  Task task = Task::None;
  int check_mode = 0;
  bool full_check = false;
  bool stop_asked = false;
  // True while Stop is inside StopCheck. A kCheckEnded handled in that time is noted in
  // check_end_pending and dealt with once StopCheck has returned.
  bool in_stop_check = false;
  bool check_end_pending = false;
  // Set when the user closes the window during a task. EndTask then posts WM_CLOSE again.
  bool close_when_done = false;
  ULONGLONG started_ms = 0;
  long repaired = 0, scheduled = 0, failed = 0;
};

struct ButtonSpec {
  UINT command;
  UINT text;
};
const ButtonSpec kButtons[] = {{IDM_SCAN_FOLDER, IDS_BUTTON_SCAN_FOLDER}, {IDM_SCAN_FILES, IDS_BUTTON_SCAN_FILES},
                               {IDM_FULL_CHECK, IDS_BUTTON_FULL_CHECK},   {IDM_STOP, IDS_BUTTON_STOP},
                               {IDM_QUARANTINE, IDS_BUTTON_QUARANTINE},   {IDM_HISTORY, IDS_BUTTON_HISTORY}};

Desk* DeskOf(HWND window) { return reinterpret_cast<Desk*>(GetWindowLongPtrW(window, GWLP_USERDATA)); }

void SetState(Desk& d, const std::wstring& text) {
  SendMessageW(d.status, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

std::wstring Joined(const std::vector<std::wstring>& lines) {
  std::wstring text;
  for (const std::wstring& line : lines) text += (text.empty() ? L"" : L"\n") + line;
  return text;
}

// Fills the second part of the status bar. Without an engine, with information that cannot be
// read, or with a total of zero, the "no library" text stays.
void ShowLibrary(Desk& d) {
  std::wstring text = Text(IDS_NO_LIBRARY);
  host::LibraryInfo info;
  std::string error;
  if (d.engine && d.engine->ReadLibraryInfo(info, error) && info.total > 0)
    text = Text(IDS_LIBRARY_FORMAT, {std::to_wstring(info.version), Utf8ToWide(info.release_date),
                                     std::to_wstring(info.total)});
  SendMessageW(d.status, SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(text.c_str()));
}

// Every action waits while a task runs; Stop only then.
void EnableActions(Desk& d) {
  // When loading failed there is no engine, so these actions stay grayed although no task runs.
  const bool idle = d.task == Task::None && d.engine;
  HMENU menu = GetMenu(d.window);
  const UINT idle_commands[] = {IDM_SCAN_FILES, IDM_SCAN_FOLDER, IDM_LOAD_LIBRARY, IDM_FULL_CHECK, IDM_CHECK_1,
                                IDM_CHECK_2,    IDM_CHECK_3,     IDM_CHECK_4,      IDM_QUARANTINE, IDM_DELETE};
  for (UINT c : idle_commands) EnableMenuItem(menu, c, MF_BYCOMMAND | (idle ? MF_ENABLED : MF_GRAYED));
  const bool stoppable = d.task == Task::Scan || d.task == Task::Check;
  EnableMenuItem(menu, IDM_STOP, MF_BYCOMMAND | (stoppable ? MF_ENABLED : MF_GRAYED));
  for (HWND b : d.buttons) {
    const UINT c = static_cast<UINT>(GetDlgCtrlID(b));
    // The history can be opened during a task, because its undo asks through kIsBusy before it
    // touches the journal.
    EnableWindow(b, c == IDM_STOP ? stoppable : c == IDM_HISTORY ? TRUE : idle);
  }
  DrawMenuBar(d.window);
}

void ShowProgress(Desk& d) {
  const ULONGLONG seconds = (GetTickCount64() - d.started_ms) / 1000;
  const std::wstring text =
      Text(IDS_PROGRESS_FORMAT, {std::to_wstring(d.record.Examined()), std::to_wstring(d.record.Found()),
                                 std::to_wstring(d.record.Errors()), ElapsedText(seconds),
                                 Utf8ToWide(d.record.Current()), std::to_wstring(d.record.SkippedLinks())});
  SetWindowTextW(d.progress, text.c_str());
}

// Call this before starting the work: it sets the start time the progress line counts from, starts
// the timer and locks the actions. If the work then cannot start, the caller must call EndTask to
// undo this.
void BeginTask(Desk& d, Task task, const std::wstring& state) {
  d.task = task;
  d.stop_asked = false;
  d.started_ms = GetTickCount64();
  SetState(d, state);
  SetTimer(d.window, kProgressTimer, kProgressMs, nullptr);
  EnableActions(d);
}

void EndTask(Desk& d, const std::wstring& state, const std::vector<std::wstring>& messages) {
  KillTimer(d.window, kProgressTimer);
  // The timer is stopped, so the last numbers are written here. This has to happen while `task`
  // still names the scan or check.
  if (d.task == Task::Scan || d.task == Task::Check) ShowProgress(d);
  d.task = Task::None;
  SetState(d, messages.empty() ? state : state + L" - " + messages.front());
  EnableActions(d);
  if (d.close_when_done) {
    PostMessageW(d.window, WM_CLOSE, 0, 0);  // now with no task: the window goes
    return;
  }
  // The box runs its own message loop, so it comes after the task is cleared and the actions are
  // enabled. Nothing is shown when the window is about to close.
  if (!messages.empty()) MessageBoxW(d.window, Joined(messages).c_str(), Text(IDS_APP_TITLE).c_str(), MB_ICONWARNING);
}

void ClearFindings(Desk& d) {
  d.findings.clear();
  d.list.Cleared();
  ShowDetails(d.details, nullptr);
}

// Paths picked in the window or dropped on it: those on the Linux root drive
// show as Linux paths, as the launcher's operands do.
std::vector<std::string> ShownForms(const Desk& d, const std::vector<std::string>& paths) {
  // The result has one entry per path, in the same order. An empty entry stands for a path when no
  // Linux root is set.
  std::vector<std::string> shown;
  for (const std::string& p : paths) shown.push_back(d.options.linux_root.empty() ? std::string()
                                                                               : host::LinuxFormOf(p, d.options.linux_root));
  return shown;
}

void BeginScan(Desk& d, std::vector<std::string> paths, std::vector<std::string> shown) {
  // Files dropped on the window get here without passing a grayed button or menu item, so the task
  // is checked again.
  if (d.task != Task::None || !d.engine || paths.empty()) return;
  ClearFindings(d);
  host::ScanOptions scan;
  scan.paths = std::move(paths);
  scan.shown_paths = std::move(shown);
  scan.recursive = true;
  scan.follow_links = d.options.follow_links;
  scan.jobs = d.options.jobs;
  // Includes libraries loaded since the start, as LoadLibraryChosen adds them to these options.
  scan.engine = d.options.engine;
  scan.worker_launcher = d.options.worker_launcher;
  BeginTask(d, Task::Scan, Text(IDS_SCANNING));
  d.work = StartScan(d.window, std::move(scan), *d.engine, d.record, *d.found);
  if (!d.work) EndTask(d, Text(IDS_STOPPED), {host::Utf8ToWide("cannot start a thread: " + host::ErrorText(GetLastError()))});
}

// One mode; the full check goes on with the next when one ends.
void StartCheckMode(Desk& d, int mode) {
  d.check_mode = mode;
  SetState(d, Text(IDS_CHECKING, {std::to_wstring(mode)}));
  d.sink = std::make_unique<CheckSink>(d.window, d.record, *d.found);
  if (mode == VEXA_CHECK_CONFIGURATION) d.restored.emplace();
  // The sink has to be in place before StartCheck, as the check reports through it.
  d.engine->Kernel()->SetEventSink(d.sink.get());
  const HRESULT hr = d.engine->SystemCheck()->StartCheck(mode);
  // Success codes other than S_OK also count as not started.
  if (hr == S_OK) return;
  // The engine lets go of the sink before the sink is destroyed, here as in OnCheckEnded.
  d.engine->Kernel()->SetEventSink(nullptr);
  d.sink.reset();
  d.restored.reset();
  EndTask(d, Text(IDS_STOPPED),
          {Utf8ToWide("the check could not start (" + host::Hex32(static_cast<unsigned long>(hr)) + ")")});
}

void BeginCheck(Desk& d, int mode) {
  if (d.task != Task::None || !d.engine) return;
  ClearFindings(d);
  // Reset here and not in StartCheckMode, which a full check calls once for each of its modes.
  d.record.Reset();
  d.full_check = mode == kFullCheck;
  // The state text is empty because StartCheckMode sets it at once, with the number of the mode.
  BeginTask(d, Task::Check, L"");
  StartCheckMode(d, d.full_check ? VEXA_CHECK_PROCESSES : mode);
}

void OnRepaired(Desk& d, std::size_t index, const host::RepairReport& report);

// Everything the inbox holds into the list.
void TakeFindings(Desk& d) {
  std::vector<Finding> taken = d.found->Take();
  if (taken.empty()) return;
  // Findings are only added at the end, so the indices held by the list and by repair tasks stay
  // valid.
  for (Finding& f : taken) d.findings.push_back(std::move(f));
  d.list.Appended();
}

void TakeRepairs(Desk& d) {
  for (const RepairOutcome& r : d.repaired_inbox->Take()) OnRepaired(d, r.index, r.report);
}

// Closes one check mode. The order matters: wait for the thread, detach and free the sink, then
// take the last findings, which by then are all in the inbox. After that the check either goes on
// with the next mode or ends the task. Without a sink the end has been handled already, and a
// second message does nothing.
void OnCheckEnded(Desk& d) {
  if (d.task != Task::Check || !d.sink) return;
  if (d.in_stop_check) {  // StopCheck is still waiting for the check thread
    d.check_end_pending = true;
    return;
  }
  // The thread posts this just before it ends; StopCheck waits for that end.
  d.engine->SystemCheck()->StopCheck();
  d.engine->Kernel()->SetEventSink(nullptr);
  d.sink.reset();
  TakeFindings(d);
  // What it put right goes into the journal, stopped or not, so undo can
  // put it back, and into the list.
  if (d.restored) {
    for (const host::RestoredCommand& change : d.restored->Journal(d.options.journal))
      d.findings.push_back(FindingOfRestored(change));
    d.restored.reset();
    d.list.Appended();
  }
  if (d.full_check && !d.stop_asked && d.check_mode < VEXA_CHECK_FILE_SYSTEM) {
    // The task stays Check, so the timer runs on and the findings of the earlier modes are kept.
    StartCheckMode(d, d.check_mode + 1);
    return;
  }
  EndTask(d, Text(d.stop_asked ? IDS_STOPPED : IDS_CHECK_DONE), {});
}

// For a scan this only asks, and the task ends later with kScanEnded. For a check it waits in
// StopCheck. If the end message came in during that wait it is handled here, otherwise it is still
// to come. Loading and repairs are not stopped.
void Stop(Desk& d) {
  if (d.task == Task::Scan) {
    d.stop_asked = true;
    host::RequestInterrupt();
  } else if (d.task == Task::Check && d.sink) {
    // Set before StopCheck, since OnCheckEnded reads it to keep a full check from starting its
    // next mode.
    d.stop_asked = true;
    d.in_stop_check = true;
    d.check_end_pending = false;
    d.engine->SystemCheck()->StopCheck();
    d.in_stop_check = false;
    if (d.check_end_pending) OnCheckEnded(d);
  }
}

void BeginRepairs(Desk& d, host::FileAction action) {
  if (d.task != Task::None || !d.engine) return;
  const std::vector<std::size_t> chosen = d.list.Chosen();
  if (chosen.empty()) {
    MessageBoxW(d.window, Text(IDS_NOTHING_CHOSEN).c_str(), Text(IDS_APP_TITLE).c_str(), MB_ICONINFORMATION);
    return;
  }
  if (action == host::FileAction::Delete) {
    long files = 0;
    // Counts findings of kind File. When only other kinds are chosen the count is 0 and no
    // question is asked.
    for (std::size_t i : chosen) files += d.findings[i].kind == FindingKind::File;
    // Only a clear yes deletes: a box that cannot show answers otherwise.
    if (files > 0 && MessageBoxW(d.window, Text(IDS_CONFIRM_DELETE, {std::to_wstring(files)}).c_str(),
                                 Text(IDS_APP_TITLE).c_str(), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
      return;
  }
  std::vector<RepairTask> tasks;
  for (std::size_t i : chosen)
    tasks.push_back({i, d.findings[i].item, d.findings[i].engine_path, WideToUtf8(d.findings[i].where)});
  host::RepairOptions repair;
  repair.action = action;
  repair.journal = d.options.journal;
  d.repaired = d.scheduled = d.failed = 0;
  BeginTask(d, Task::Repair, Text(IDS_REPAIRING));
  d.work = StartRepairs(d.window, std::move(repair), *d.engine, std::move(tasks), *d.repaired_inbox);
  if (!d.work) EndTask(d, Text(IDS_STOPPED), {host::Utf8ToWide("cannot start a thread: " + host::ErrorText(GetLastError()))});
}

void OnRepaired(Desk& d, std::size_t index, const host::RepairReport& report) {
  if (index >= d.findings.size()) return;
  ApplyRepair(d.findings[index], report);
  const FindingState s = d.findings[index].state;
  if (s == FindingState::Repaired) ++d.repaired;
  else if (s == FindingState::Scheduled) ++d.scheduled;
  else ++d.failed;
  d.list.Changed(index);
  const long focused = d.list.Focused();
  // The details pane is refreshed only when it is showing this finding.
  if (focused == static_cast<long>(index)) ShowDetails(d.details, &d.findings[index]);
}

// Findings are matched by their journal text, and each one that carries the same text is marked.
// An entry that stayed in the journal leaves them as they are. A finding without journal text is
// skipped.
void OnUndone(Desk& d, const std::string& what, bool left_journal) {
  if (!left_journal) return;
  for (std::size_t i = 0; i < d.findings.size(); ++i) {
    Finding& f = d.findings[i];
    if (f.journal_what.empty() || f.journal_what != what) continue;
    f.state = FindingState::Undone;
    f.why.clear();
    d.list.Changed(i);
  }
}

void ScanFilesChosen(Desk& d) {
  // Zero-filled, which the loop below relies on: after a single path the next character is then a
  // zero and the loop ends at once.
  std::vector<wchar_t> names(32768, L'\0');
  // The dialog wants pairs of name and pattern, each ended by a zero, with one more zero at the
  // end. The zeros are added as characters because a string literal would be cut at its first
  // zero.
  const std::wstring filter = Text(IDS_ALL_FILES_FILTER) + L'\0' + L"*.*" + L'\0' + L'\0';
  OPENFILENAMEW o = {};
  o.lStructSize = sizeof o;
  o.hwndOwner = d.window;
  o.lpstrFilter = filter.c_str();
  o.lpstrFile = names.data();
  o.nMaxFile = static_cast<DWORD>(names.size());
  o.Flags = OFN_ALLOWMULTISELECT | OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
  if (!GetOpenFileNameW(&o)) return;
  // One file: its path. Several: the folder, then each name, each ended by a zero.
  std::vector<std::string> paths;
  const std::wstring first(names.data());
  // With "C:\docs", "a.txt" and "b.txt" in the buffer, `at` starts at "a.txt" and the paths become
  // "C:\docs\a.txt" and "C:\docs\b.txt". The empty string after the last name ends the loop.
  for (const wchar_t* at = names.data() + first.size() + 1; *at; at += lstrlenW(at) + 1)
    paths.push_back(WideToUtf8(first + L"\\" + at));
  if (paths.empty()) paths.push_back(WideToUtf8(first));
  BeginScan(d, paths, ShownForms(d, paths));
}

void ScanFolderChosen(Desk& d) {
  const std::wstring title = Text(IDS_CHOOSE_FOLDER);
  BROWSEINFOW b = {};
  b.hwndOwner = d.window;
  b.lpszTitle = title.c_str();
  b.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE | BIF_EDITBOX;
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&b);
  if (!chosen) return;
  wchar_t path[MAX_PATH] = {};
  const bool ok = SHGetPathFromIDListW(chosen, path);
  // The shell allocated the item list, and the caller must free it whether or not it could be
  // turned into a path.
  CoTaskMemFree(chosen);
  const std::vector<std::string> paths = {WideToUtf8(path)};
  if (ok) BeginScan(d, paths, ShownForms(d, paths));
}

void LoadLibraryChosen(Desk& d) {
  if (d.task != Task::None || !d.engine) return;
  wchar_t name[MAX_PATH] = {};
  const std::wstring filter =
      Text(IDS_LIBRARY_FILTER) + L'\0' + L"*.lib" + L'\0' + Text(IDS_ALL_FILES_FILTER) + L'\0' + L"*.*" + L'\0' + L'\0';
  OPENFILENAMEW o = {};
  o.lStructSize = sizeof o;
  o.hwndOwner = d.window;
  o.lpstrFilter = filter.c_str();
  o.lpstrFile = name;
  o.nMaxFile = MAX_PATH;
  o.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
  if (!GetOpenFileNameW(&o)) return;
  const std::string file = WideToUtf8(name);
  // The library loads on this thread and the window does not respond until it is done, hence the
  // wait cursor.
  HCURSOR was = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  const std::string error = d.engine->AddLibrary(file);
  SetCursor(was);
  if (!error.empty()) {
    MessageBoxW(d.window, Utf8ToWide(file + ": " + error).c_str(), Text(IDS_APP_TITLE).c_str(), MB_ICONWARNING);
    return;
  }
  // The scan's workers load what this process loaded.
  d.options.engine.libraries.push_back(file);
  // Keeps shown_libraries as long as `libraries`, with an empty shown form for this one.
  d.options.engine.shown_libraries.push_back({});
  ShowLibrary(d);
}

void OnDrop(Desk& d, HDROP drop) {
  std::vector<std::string> paths;
  const UINT n = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < n; ++i) {
    // The first call gives the length without the closing zero. For a path of 10 characters the
    // buffer gets 11, the second call returns 10, and the resize drops the zero again.
    std::wstring path(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
    path.resize(DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size())));
    paths.push_back(WideToUtf8(path));
  }
  DragFinish(drop);
  BeginScan(d, paths, ShownForms(d, paths));
}

void OnEngineReady(Desk& d, std::unique_ptr<EngineReady> ready) {
  // The loading thread has handed over its result; `work` is freed for the first scan or repair.
  d.work.reset();
  d.engine = std::move(ready->engine);
  ShowLibrary(d);
  if (!d.engine) {
    EndTask(d, Text(IDS_ENGINE_ERROR, {Joined(ready->messages)}), {});
    return;
  }
  EndTask(d, Text(IDS_READY), ready->messages);
  // Paths given at the start win over a check given at the start. Both wait until EndTask has
  // cleared the loading task, as the Begin functions would refuse otherwise.
  if (!d.options.paths.empty()) BeginScan(d, d.options.paths, d.options.shown_paths);
  else if (d.options.check != kNoCheck) BeginCheck(d, d.options.check);
}

void OnCommand(Desk& d, UINT command) {
  switch (command) {
    case IDM_SCAN_FILES: if (d.task == Task::None) ScanFilesChosen(d); break;
    case IDM_SCAN_FOLDER: if (d.task == Task::None) ScanFolderChosen(d); break;
    case IDM_LOAD_LIBRARY: LoadLibraryChosen(d); break;
    case IDM_EXIT: PostMessageW(d.window, WM_CLOSE, 0, 0); break;
    case IDM_FULL_CHECK: BeginCheck(d, kFullCheck); break;
    case IDM_CHECK_1:
    case IDM_CHECK_2:
    case IDM_CHECK_3:
    // Turns the command into a mode number, IDM_CHECK_3 into 3 for example. This needs the four
    // command ids to be consecutive and in order.
    case IDM_CHECK_4: BeginCheck(d, static_cast<int>(command - IDM_CHECK_1 + 1)); break;
    case IDM_STOP: Stop(d); break;
    case IDM_CHOOSE_ALL: d.list.ChooseAll(true); break;
    case IDM_CHOOSE_NONE: d.list.ChooseAll(false); break;
    case IDM_QUARANTINE: BeginRepairs(d, host::FileAction::Rename); break;
    case IDM_DELETE: BeginRepairs(d, host::FileAction::Delete); break;
    case IDM_HISTORY: OpenHistoryWindow(d.window, d.options.journal); break;
    case IDM_ABOUT:
      MessageBoxW(d.window, Text(IDS_ABOUT_TEXT, {Utf8ToWide(VEXADESK_VERSION)}).c_str(), Text(IDS_APP_TITLE).c_str(),
                  MB_ICONINFORMATION);
      break;
    default: break;
  }
}

HMENU BuildMenu() {
  struct Item {
    UINT command;  // 0: a separator
    UINT text;
  };
  auto popup = [](std::initializer_list<Item> items) {
    HMENU m = CreatePopupMenu();
    for (const Item& i : items) {
      if (i.command == 0) AppendMenuW(m, MF_SEPARATOR, 0, nullptr);
      else AppendMenuW(m, MF_STRING, i.command, Text(i.text).c_str());
    }
    return m;
  };
  HMENU bar = CreateMenu();
  auto add = [&](HMENU m, UINT text) {
    // Once appended, a popup belongs to the bar and is destroyed with it, and the bar with the
    // window.
    AppendMenuW(bar, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(m), Text(text).c_str());
  };
  add(popup({{IDM_SCAN_FILES, IDS_MENU_SCAN_FILES},
             {IDM_SCAN_FOLDER, IDS_MENU_SCAN_FOLDER},
             {0, 0},
             {IDM_LOAD_LIBRARY, IDS_MENU_LOAD_LIBRARY},
             {0, 0},
             {IDM_EXIT, IDS_MENU_EXIT}}),
      IDS_MENU_FILE);
  add(popup({{IDM_FULL_CHECK, IDS_MENU_FULL_CHECK},
             {0, 0},
             {IDM_CHECK_1, IDS_MENU_CHECK_1},
             {IDM_CHECK_2, IDS_MENU_CHECK_2},
             {IDM_CHECK_3, IDS_MENU_CHECK_3},
             {IDM_CHECK_4, IDS_MENU_CHECK_4},
             {0, 0},
             {IDM_STOP, IDS_MENU_STOP}}),
      IDS_MENU_CHECK);
  add(popup({{IDM_CHOOSE_ALL, IDS_MENU_CHOOSE_ALL},
             {IDM_CHOOSE_NONE, IDS_MENU_CHOOSE_NONE},
             {0, 0},
             {IDM_QUARANTINE, IDS_MENU_QUARANTINE},
             {IDM_DELETE, IDS_MENU_DELETE},
             {0, 0},
             {IDM_HISTORY, IDS_MENU_HISTORY}}),
      IDS_MENU_FINDINGS);
  add(popup({{IDM_ABOUT, IDS_MENU_ABOUT}}), IDS_MENU_HELP);
  return bar;
}

void Layout(Desk& d) {
  RECT r;
  GetClientRect(d.window, &r);
  // The status bar places itself along the bottom edge on WM_SIZE. Its height is measured only
  // after that.
  SendMessageW(d.status, WM_SIZE, 0, 0);
  RECT s;
  GetWindowRect(d.status, &s);
  const int status_height = s.bottom - s.top;
  // Right edges of the two parts: the first ends at half the width, and -1 takes the second to the
  // window's edge.
  const int parts[] = {r.right / 2, -1};
  SendMessageW(d.status, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(parts));
  int x = kPad;
  for (HWND b : d.buttons) {
    MoveWindow(b, x, kPad, 120, kButtonHeight, TRUE);
    x += 120 + kPad;
  }
  const int progress_top = kPad * 2 + kButtonHeight;
  MoveWindow(d.progress, kPad, progress_top, r.right - 2 * kPad, kProgressHeight, TRUE);
  const int list_top = progress_top + kProgressHeight + kPad;
  const int details_top = r.bottom - status_height - kPad - kDetailsHeight;
  // The list takes the height the fixed parts leave. With a client height of 600 and a status bar
  // of 22, list_top is 66 and details_top 422, so the list is 350 high.
  MoveWindow(d.list.Handle(), kPad, list_top, r.right - 2 * kPad, details_top - kPad - list_top, TRUE);
  MoveWindow(d.details, kPad, details_top, r.right - 2 * kPad, kDetailsHeight, TRUE);
}

void Create(Desk& d) {
  HINSTANCE self = GetModuleHandleW(nullptr);
  // The inboxes need the window handle to post to, and must exist before the first scan, check or
  // repair.
  d.found = std::make_unique<Inbox<Finding>>(d.window, kFindingsWaiting);
  d.repaired_inbox = std::make_unique<Inbox<RepairOutcome>>(d.window, kRepairsWaiting);
  for (const ButtonSpec& b : kButtons)
    d.buttons.push_back(CreateWindowExW(0, L"BUTTON", Text(b.text).c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 0,
                                        0, d.window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(b.command)), self,
                                        nullptr));
  d.progress = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS, 0, 0,
                               0, 0, d.window, reinterpret_cast<HMENU>(IDC_PROGRESS), self, nullptr);
  d.list.Create(d.window, IDC_FINDINGS);
  d.details = CreateDetailsPane(d.window, IDC_DETAILS);
  d.status = CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0, d.window,
                             reinterpret_cast<HMENU>(IDC_STATUS), self, nullptr);
  for (HWND w : d.buttons) SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(UiFont()), FALSE);
  for (HWND w : {d.progress, d.list.Handle(), d.details, d.status})
    SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(UiFont()), FALSE);
  DragAcceptFiles(d.window, TRUE);
  Layout(d);
  // The engine and its default library load off this thread.
  BeginTask(d, Task::Loading, Text(IDS_LOADING));
  HWND window = d.window;
  const host::EngineOptions engine_options = d.options.engine;
  // The thread gets copies of the window handle and the engine options, so it does not touch the
  // Desk. Its result travels to OnEngineReady in the message.
  d.work = WorkThread::Start([window, engine_options] {
    DeskOutput output;
    auto ready = std::make_unique<EngineReady>();
    ready->engine = host::PrepareEngine(engine_options, output);
    ready->messages = output.TakeMessages();
    PostOwned(window, kEngineReady, 0, std::move(ready));
  });
  if (!d.work) EndTask(d, Text(IDS_ENGINE_ERROR, {L"no thread"}), {});
}

LRESULT CALLBACK MainProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  Desk* d = DeskOf(window);
  // Some messages arrive before WM_NCCREATE has stored the Desk, or after WM_NCDESTROY has cleared
  // it; they get the default handling.
  if (!d && message != WM_NCCREATE) return DefWindowProcW(window, message, w, l);
  switch (message) {
    case WM_NCCREATE:
      d = static_cast<Desk*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
      d->window = window;
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(d));
      return DefWindowProcW(window, message, w, l);
    case WM_CREATE: Create(*d); return 0;
    case WM_SIZE: Layout(*d); return 0;
    case WM_COMMAND: OnCommand(*d, LOWORD(w)); return 0;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(l);
      LRESULT result = 0;
      bool selection = false;
      if (header->hwndFrom == d->list.Handle() && d->list.OnNotify(header, result, selection)) {
        if (selection) {
          const long i = d->list.Focused();
          ShowDetails(d->details, i >= 0 ? &d->findings[static_cast<std::size_t>(i)] : nullptr);
        }
        return result;
      }
      return DefWindowProcW(window, message, w, l);
    }
    case WM_TIMER:
      // The timer runs during loading and repairs too, but the progress line belongs to scans and
      // checks.
      if (w == kProgressTimer && (d->task == Task::Scan || d->task == Task::Check)) ShowProgress(*d);
      return 0;
    case WM_DROPFILES: OnDrop(*d, reinterpret_cast<HDROP>(w)); return 0;
    case kEngineReady: OnEngineReady(*d, TakeOwned<EngineReady>(l)); return 0;
    case kFindingsWaiting: TakeFindings(*d); return 0;
    case kScanEnded: {
      std::unique_ptr<JobEnd> end = TakeOwned<JobEnd>(l);
      TakeFindings(*d);
      // Its workers end meanwhile; nothing waits for that.
      for (auto t = d->retiring.begin(); t != d->retiring.end();) t = (*t)->Ended() ? d->retiring.erase(t) : t + 1;
      if (d->work) d->retiring.push_back(std::move(d->work));
      EndTask(*d, Text(end->stopped ? IDS_STOPPED : IDS_SCAN_DONE), end->messages);
      return 0;
    }
    case kCheckEnded: OnCheckEnded(*d); return 0;
    case kRepairsWaiting: TakeRepairs(*d); return 0;
    case kRepairsEnded: {
      std::unique_ptr<JobEnd> end = TakeOwned<JobEnd>(l);
      // Taken before EndTask, whose text uses the counts that OnRepaired keeps.
      TakeRepairs(*d);
      d->work.reset();
      EndTask(*d,
              Text(IDS_REPAIR_DONE,
                   {std::to_wstring(d->repaired), std::to_wstring(d->scheduled), std::to_wstring(d->failed)}),
              end->messages);
      return 0;
    }
    // `l` points to a string of the history window that lives only as long as this sent message.
    case kUndone: OnUndone(*d, *reinterpret_cast<const std::string*>(l), w != 0); return 0;
    case kIsBusy: return d->task != Task::None;
    case WM_CLOSE:
      // A task ends first: a scan or check is stopped, then the window goes.
      if (d->task == Task::None) {
        DestroyWindow(window);
      } else {
        d->close_when_done = true;
        // Loading and repairs run to their own end, as Stop ignores them. The close then follows
        // from EndTask.
        Stop(*d);
      }
      return 0;
    case WM_DESTROY:
      KillTimer(window, kProgressTimer);
      PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY:
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      // Freed here and not at WM_DESTROY: the child windows are destroyed in between and may still
      // send notifications that need the Desk.
      delete d;
      return 0;
    default: return DefWindowProcW(window, message, w, l);
  }
}

}  // namespace

HACCEL MainAccelerators() {
  // Made at the first call and kept, as the message loop asks for the table with each message.
  static HACCEL table = [] {
    ACCEL keys[] = {{FCONTROL | FVIRTKEY, 'O', IDM_SCAN_FILES},
                    {FCONTROL | FVIRTKEY, 'D', IDM_SCAN_FOLDER},
                    {FCONTROL | FVIRTKEY, 'A', IDM_CHOOSE_ALL},
                    {FVIRTKEY, VK_ESCAPE, IDM_STOP}};
    return CreateAcceleratorTableW(keys, sizeof keys / sizeof keys[0]);
  }();
  return table;
}

HWND CreateMainWindow(const DeskOptions& options, int show) {
  WNDCLASSW c = {};
  c.lpfnWndProc = MainProc;
  c.hInstance = GetModuleHandleW(nullptr);
  c.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  c.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  c.lpszClassName = kMainWindowClass;
  if (!RegisterClassW(&c)) return nullptr;
  auto* d = new Desk;
  // A copy of its own, because libraries loaded later are added to it.
  d->options = options;
  // WM_NCCREATE receives `d` as the creation parameter, and from then on the window owns it.
  // WM_CREATE has already built the controls and started loading the engine when this call
  // returns.
  HWND window = CreateWindowExW(WS_EX_ACCEPTFILES, kMainWindowClass, Text(IDS_APP_TITLE).c_str(), WS_OVERLAPPEDWINDOW,
                                CW_USEDEFAULT, CW_USEDEFAULT, 960, 640, nullptr, BuildMenu(), c.hInstance, d);
  if (!window) return nullptr;  // WM_NCDESTROY has freed the desk when it got that far
  ShowWindow(window, show);
  UpdateWindow(window);
  return window;
}

}  // namespace vexa::vexadesk
