#include "tools/host/repairer.h"

#include <oleauto.h>

#include <optional>
#include <vector>

#include "platform/ansi_code_page.h"
#include "platform/mbcs_text.h"
#include "platform/spelled_path.h"
#include "platform/unique_handle.h"
#include "tools/host/heuristic_targets.h"
#include "tools/host/report_item_reader.h"
#include "tools/host/text_encoding.h"
#include "tools/host/undo_records.h"

namespace vexa::host {

namespace {

constexpr char kBackupSubkey[] = "kestoTRQua";
constexpr long kClassesRoot = static_cast<long>(0x80000000UL);

// The property's text in the ANSI code page, as the engine itself will
// read it: the journal must hold the very bytes the repair changes.
std::optional<std::string> AnsiProperty(IReportItem* item, const char* name) {
  VARIANT v;
  VariantInit(&v);
  std::optional<std::string> text;
  if (SUCCEEDED(item->GetValue(name, &v, 0)) && v.vt == VT_BSTR) {
    const int wide = static_cast<int>(SysStringLen(v.bstrVal));
    const int n = wide ? WideCharToMultiByte(CP_ACP, 0, v.bstrVal, wide, nullptr, 0, nullptr, nullptr) : 0;
    std::string ansi(static_cast<std::size_t>(n), '\0');
    if (n) WideCharToMultiByte(CP_ACP, 0, v.bstrVal, wide, &ansi[0], n, nullptr, nullptr);
    text = std::move(ansi);
  }
  VariantClear(&v);
  return text;
}

std::optional<long> IntegerProperty(IReportItem* item, const char* name) {
  VARIANT v;
  VariantInit(&v);
  std::optional<long> number;
  if (SUCCEEDED(item->GetValue(name, &v, 0)) && v.vt == VT_I4) number = v.lVal;
  VariantClear(&v);
  return number;
}

HRESULT SetAction(IReportItem* item, long action) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = action;
  return item->SetValue("Action", &v);
}

const char* OutcomeOf(HRESULT hr) { return hr == S_OK ? "done" : hr == S_FALSE ? "scheduled" : "failed"; }

}  // namespace

struct RepairPlan {
  std::optional<long> type;
  std::string target;      // UTF-8: what is repaired, for the user (a path as the user named it)
  std::string quarantined; // UTF-8: a file's name once renamed, shown the same way
  std::string done;        // UTF-8: what S_OK means
  std::string scheduled;   // UTF-8: what S_FALSE means
  std::string failedWhy;   // UTF-8: what E_FAIL most likely means
  JournalEntry entry;
};

std::unique_ptr<Repairer> Repairer::Create(const RepairOptions& options, HostOutput& output) {
  const HMODULE dll = GetModuleHandleA("vexa.dll");
  const auto get_class_object = dll ? reinterpret_cast<PFN_VEXA_DLLGETCLASSOBJECT>(reinterpret_cast<void (*)()>(
                                          GetProcAddress(dll, "DllGetClassObject")))
                                    : nullptr;
  platform::ComPtr<IClassFactory> factory;
  platform::ComPtr<IItemRepair> repair;
  HRESULT hr = get_class_object ? get_class_object(CLSID_CItemRepair, IID_IClassFactory,
                                                   reinterpret_cast<void**>(factory.put()))
                                : E_UNEXPECTED;
  if (SUCCEEDED(hr)) hr = factory->CreateInstance(nullptr, IID_IItemRepair, reinterpret_cast<void**>(repair.put()));
  if (FAILED(hr) || !repair) {
    output.Message("the engine gives no repair object (" + Hex32(static_cast<unsigned long>(hr)) + ")");
    return nullptr;
  }
  return std::unique_ptr<Repairer>(new Repairer(std::move(repair), options, output));
}

namespace {

// The path as the file system spells it, which the engine's repair acts
// on: the engine's items carry upper-cased or short paths, and undo must
// give the file back the very name it had. The path itself when the file
// system cannot say (the repair then fails with the reason).
std::wstring AsSpelledOnDisk(const std::string& path) {
  const UINT cp = CP_ACP;
  const int n = MultiByteToWideChar(cp, 0, path.c_str(), -1, nullptr, 0);
  std::wstring wide(n > 0 ? static_cast<std::size_t>(n) : 1, L'\0');
  if (n > 0) MultiByteToWideChar(cp, 0, path.c_str(), -1, &wide[0], n);
  wide.resize(wide.size() - 1);
  std::wstring spelled;
  return platform::SpelledPath(wide, &spelled) == ERROR_SUCCESS ? spelled : wide;
}

bool RunsUnderWine() {
  const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// What waits for a restart says when that restart is, where the platform
// has none of its own.
std::string AtTheNextRestart() {
  return RunsUnderWine() ? "at the next restart (the file is in use; under Wine only a restart of the prefix, "
                           "wineboot -r, carries it out)"
                         : "at the next restart (the file is in use)";
}

// `shown`: the path as the user named it (UTF-8), empty for a check's finding.
bool PlanFileRepair(IReportItem* item, FileAction fileAction, const std::string& shown, RepairPlan* plan) {
  const std::string path = AnsiProperty(item, "Filename").value_or("");
  const std::wstring spelled = AsSpelledOnDisk(path);
  plan->target = shown.empty() ? WideToUtf8(spelled) : shown;
  plan->quarantined = plan->target + ".malicious";
  plan->entry.what = "file " + WideToUtf8(spelled);
  plan->failedWhy = "it can be neither changed now nor scheduled for the next restart";
  long action = VEXA_ACTION_DELETE;
  if (fileAction == FileAction::Rename) {
    action = VEXA_ACTION_RENAME;
    plan->done = "renamed to " + plan->quarantined;
    plan->scheduled = "to be renamed to " + plan->quarantined + " " + AtTheNextRestart();
    plan->entry.records.push_back(FileRenameRecord(spelled));
  } else {
    plan->done = "deleted";
    plan->scheduled = "to be deleted " + AtTheNextRestart();
    plan->entry.records.push_back(FileDeleteRecord(spelled));
  }
  if (SetAction(item, action) == S_OK) return true;
  plan->failedWhy = "the engine did not take the action";
  return false;
}

// Why the engine's file repair did not act now: its reason, from the
// thread's last error right after Repair.
std::string FileReasonText(DWORD reason, const RepairPlan& plan) {
  switch (reason) {
    case VEXA_REASON_LINK:
      return "it is reached through a link (a symbolic or hard link, or another reparse point), and a repair "
             "never changes a file through one";
    case VEXA_REASON_NOT_EXAMINED:
      return "the file there is no longer the one that was examined (it was replaced meanwhile)";
    case VEXA_REASON_NOT_ON_DISK:
      return "the system reported it done, but the disk does not show it (an immutable file or folder?)";
    case VEXA_REASON_AMBIGUOUS:
      return "its folder holds names that differ from one on its path only in letter case, so the path names no "
             "one file";
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return plan.quarantined + " already exists";
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return "it does not exist";
    case ERROR_DIRECTORY:
      return "it is a folder";
    default:
      return ErrorText(reason);
  }
}
// False only when the key or the value is certainly not there.
bool ValueExists(long root, const std::string& key, const std::string& name) {
  const HKEY rootKey = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<unsigned long>(root)));
  platform::UniqueRegKey handle;
  LONG result = RegOpenKeyExA(rootKey, key.c_str(), 0, KEY_QUERY_VALUE, handle.put());
  if (result == ERROR_SUCCESS) result = RegQueryValueExA(handle.get(), name.c_str(), nullptr, nullptr, nullptr, nullptr);
  return result != ERROR_FILE_NOT_FOUND;
}

// A startup value: the value itself, the backup key the repair may create
// and the backup value it writes.
bool PlanStartupValueRepair(IReportItem* item, const std::string& key, RepairPlan* plan) {
  const long root = IntegerProperty(item, "Root").value_or(0);
  const std::string name = AnsiProperty(item, "ValueName").value_or("");
  const std::string backup = key + "\\" + kBackupSubkey;
  plan->target = RootName(root) + "\\" + AnsiToUtf8(key) + " [" + AnsiToUtf8(name) + "]";
  plan->done = "startup value removed (a copy is kept in " + AnsiToUtf8(backup) + ")";
  plan->failedWhy = "the key could not be opened or written";
  // A value that is not there has nothing to remove and nothing to back up.
  if (!ValueExists(root, key, name)) {
    plan->failedWhy = "the value does not exist (any more); nothing was changed";
    return false;
  }
  std::optional<JournalRecord> value = RegistryValueRecord(root, AnsiToUtf8(key), AnsiToUtf8(name), &plan->failedWhy);
  std::optional<JournalRecord> copy =
      value ? RegistryValueRecord(root, AnsiToUtf8(backup), AnsiToUtf8(name), &plan->failedWhy) : std::nullopt;
  if (!value || !copy) return false;
  plan->entry.records.push_back(std::move(*value));
  for (JournalRecord& r : MissingKeyRecords(root, AnsiToUtf8(backup))) plan->entry.records.push_back(std::move(r));
  plan->entry.records.push_back(std::move(*copy));
  return true;
}

// An open command: the keys the repair may create and the default value.
bool PlanOpenCommandRepair(const std::string& key, RepairPlan* plan) {
  plan->target = "HKEY_CLASSES_ROOT\\" + AnsiToUtf8(key);
  plan->done = "default open command restored";
  plan->failedWhy = "the key could not be written, or the item names no file type";
  std::optional<JournalRecord> value = RegistryValueRecord(kClassesRoot, AnsiToUtf8(key), "", &plan->failedWhy);
  if (!value) return false;
  plan->entry.records = MissingKeyRecords(kClassesRoot, AnsiToUtf8(key));
  plan->entry.records.push_back(std::move(*value));
  return true;
}

bool PlanRegistryRepair(IReportItem* item, RepairPlan* plan) {
  const std::string key = AnsiProperty(item, "Key").value_or("");
  const bool planned = IntegerProperty(item, "SubType").value_or(-1) == VEXA_SUBTYPE_STARTUP_VALUE
                           ? PlanStartupValueRepair(item, key, plan)
                           : PlanOpenCommandRepair(key, plan);
  plan->entry.what = "registry " + plan->target;  // UTF-8, as every journal text
  return planned;
}

bool PlanIniRepair(IReportItem* item, RepairPlan* plan) {
  const std::string file = AnsiProperty(item, "IniFileName").value_or("");
  const std::string section = AnsiProperty(item, "SecName").value_or("");
  const std::string entry = AnsiProperty(item, "ValueName").value_or("");
  const std::string value = AnsiProperty(item, "NewValue").value_or("");
  plan->target = AnsiToUtf8(file) + " [" + AnsiToUtf8(section) + "] " + AnsiToUtf8(entry);
  plan->entry.what = "ini " + plan->target;
  plan->done = "set to \"" + AnsiToUtf8(value) + "\"";
  plan->failedWhy = "the INI file could not be written";
  plan->entry.records.push_back(IniEntryRecord(AnsiToUtf8(file), AnsiToUtf8(section), AnsiToUtf8(entry)));
  return true;
}

}  // namespace

// What the repair will change, and its old state as journal records. False
// with plan->failedWhy set when the old state cannot be taken: then the
// item is not repaired, since undo could not put it back.
bool Repairer::PlanRepair(IReportItem* item, const std::string& shown, FileAction fileAction, RepairPlan* plan) {
  plan->type = IntegerProperty(item, "Type");
  switch (plan->type.value_or(-1)) {
    case VEXA_ITEM_FILE: return PlanFileRepair(item, fileAction, shown, plan);
    case VEXA_ITEM_REGISTRY: return PlanRegistryRepair(item, plan);
    case VEXA_ITEM_INI: return PlanIniRepair(item, plan);
    default:
      plan->target = "an item of no known kind";
      plan->failedWhy = "the engine repairs no item of this kind";
      return false;
  }
}

void Repairer::Repair(IReportItem* item, const std::string& shown, std::optional<FileAction> fileAction) {
  if (!item) return;
  platform::CriticalSectionGuard guard(lock_);
  RepairPlan plan;
  if (!PlanRepair(item, shown, fileAction.value_or(options_.action), &plan)) {
    Report(plan, "failed", "not repaired: " + plan.failedWhy);
    return;
  }
  std::string error;
  // Held over the repair too: an undo meanwhile would find the entry with
  // no outcome and act on a change still being made.
  JournalLock journalLock(journal_, &error);
  if (!journalLock.Held() || !journal_.Append(FormatEntryStart(plan.entry), &error)) {
    Report(plan, "failed", "not repaired: " + error);
    return;
  }
  const HRESULT hr = repair_->Repair(item, 0);
  const DWORD reason = GetLastError();
  // The outcome only helps undo tell a pending restart operation from one
  // that failed; the old state is already safe on disk.
  if (!journal_.Append(FormatEntryEnd(OutcomeOf(hr)), &error))
    output_.Message("the outcome of the repair of " + plan.target + " is not in the journal: " + error);
  const std::string code = " (" + Hex32(static_cast<unsigned long>(hr)) + ")";
  const bool file = plan.type.value_or(-1) == VEXA_ITEM_FILE;
  const bool spared = fileAction && *fileAction != options_.action;
  if (hr == S_OK) Report(plan, "done", plan.done + (spared ? " (not deleted: no signature confirmed it)" : ""));
  else if (hr == S_FALSE) Report(plan, "scheduled", plan.scheduled);
  else if (hr == E_UNEXPECTED) Report(plan, "failed", "the file's action was changed after it was chosen" + code);
  else if (hr == E_INVALIDARG) Report(plan, "failed", "the item names no value to remove" + code);
  else if (hr == E_NOTIMPL) Report(plan, "failed", "the engine repairs no item of this kind" + code);
  else if (file && reason != ERROR_SUCCESS) Report(plan, "failed", "not repaired: " + FileReasonText(reason, plan));
  else Report(plan, "failed", plan.failedWhy + code);
}

void Repairer::RepairFoundFile(IFileScan* engine, const std::string& path, const std::string& shown) {
  long infected = 0;
  platform::ComPtr<IReportItem> item;
  const HRESULT hr = engine->ScanFile(path.c_str(), &infected, item.put());
  if (hr == S_OK && infected && item) {
    Repair(item.get(), shown);
    return;
  }
  platform::CriticalSectionGuard guard(lock_);
  RepairPlan plan;
  plan.type = VEXA_ITEM_FILE;
  plan.target = shown.empty() ? AnsiToUtf8(path) : shown;
  Report(plan, "failed",
         hr != S_OK ? "not repaired: a second look could not scan it (" + Hex32(static_cast<unsigned long>(hr)) + ")"
                    : "not repaired: a second look found nothing in it any more");
}

void Repairer::RefuseLinkedFile(const std::string& shown) {
  platform::CriticalSectionGuard guard(lock_);
  RepairPlan plan;
  plan.type = VEXA_ITEM_FILE;
  plan.target = shown;
  Report(plan, "failed", "not repaired: " + FileReasonText(VEXA_REASON_LINK, plan));
}

// A check's file finding is confirmed when this engine's own scan of the
// file finds it now; otherwise only a heuristic spoke.
void Repairer::RepairFinding(IReportItem* item, IFileScan* engine) {
  if (IntegerProperty(item, "Type").value_or(-1) != VEXA_ITEM_FILE || !engine) {
    Repair(item);
    return;
  }
  const std::string path = AnsiProperty(item, "Filename").value_or("");
  // The hijack of a Debugger value is the value: it goes, journaled,
  // whatever the program it names turns out to be.
  const std::vector<std::string> debuggerKeys = DebuggerKeysNaming(path);
  for (const std::string& key : debuggerKeys) RemoveDebuggerValue(key);
  long infected = 0;
  platform::ComPtr<IReportItem> scanned;
  if (engine->ScanFile(path.c_str(), &infected, scanned.put()) == S_OK && infected && scanned) {
    Repair(scanned.get());
    return;
  }
  if (!debuggerKeys.empty()) return;  // the program itself was never the finding
  if (IsSystemProgram(path)) {
    platform::CriticalSectionGuard guard(lock_);
    RepairPlan plan;
    plan.type = VEXA_ITEM_FILE;
    plan.target = WideToUtf8(AsSpelledOnDisk(path));
    Report(plan, "failed",
           "not repaired: no signature confirmed it, and a program in the Windows or system folder, or one the "
           "known-program table names, is never changed on a heuristic finding alone");
    return;
  }
  // Never deleted on a heuristic alone: renamed, so undo can give it back.
  Repair(item, std::string(), FileAction::Rename);
}

// The Debugger value goes the way every registry change goes: its old
// state journaled first, the outcome read back.
void Repairer::RemoveDebuggerValue(const std::string& key) {
  platform::CriticalSectionGuard guard(lock_);
  constexpr long kLocalMachine = static_cast<long>(0x80000002UL);
  RepairPlan plan;
  plan.type = VEXA_ITEM_REGISTRY;
  plan.target = RootName(kLocalMachine) + "\\" + AnsiToUtf8(key) + " [" + kDebuggerValueName + "]";
  plan.entry.what = "registry " + plan.target;
  std::string error;
  std::optional<JournalRecord> record =
      RegistryValueRecord(kLocalMachine, AnsiToUtf8(key), kDebuggerValueName, &error);
  if (!record) {
    Report(plan, "failed", "not repaired: " + error);
    return;
  }
  plan.entry.records.push_back(std::move(*record));
  // Held over the change too, as for every repair: an undo meanwhile would
  // take the entry that has no outcome yet and lose the change to come.
  JournalLock journalLock(journal_, &error);
  if (!journalLock.Held() || !journal_.Append(FormatEntryStart(plan.entry), &error)) {
    Report(plan, "failed", "not repaired: " + error);
    return;
  }
  platform::UniqueRegKey handle;
  LONG result = RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_SET_VALUE | KEY_QUERY_VALUE, handle.put());
  if (result == ERROR_SUCCESS) result = RegDeleteValueA(handle.get(), kDebuggerValueName);
  if (result == ERROR_SUCCESS &&
      RegQueryValueExA(handle.get(), kDebuggerValueName, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS)
    result = ERROR_CANT_ACCESS_FILE;
  journal_.Append(FormatEntryEnd(result == ERROR_SUCCESS ? "done" : "failed"), &error);
  if (result == ERROR_SUCCESS) Report(plan, "done", "Debugger value removed (the hijack); the program it named is left alone");
  else Report(plan, "failed", "not repaired: " + ErrorText(static_cast<DWORD>(result)));
}

void Repairer::Report(const RepairPlan& plan, const char* result, const std::string& text) {
  const std::string outcome = result;
  if (outcome == "done") ++done_;
  else if (outcome == "scheduled") ++scheduled_;
  else ++failed_;
  RepairReport report;
  report.kind = KindName(plan.type);
  report.target = plan.target;
  report.result = result;
  report.text = text;
  report.what = plan.entry.what;
  output_.Repaired(report);
}

void RepairFindings(std::vector<platform::ComPtr<IReportItem>>& findings, bool stopped, Repairer& repairer,
                    IFileScan* engine, HostOutput& output) {
  if (stopped && !findings.empty()) {
    output.Message("the check was stopped; nothing was repaired");
  } else {
    for (const platform::ComPtr<IReportItem>& item : findings) repairer.RepairFinding(item.get(), engine);
  }
  findings.clear();
}

}  // namespace vexa::host
