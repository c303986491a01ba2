#include "tools/host/repairer.h"

#include <oleauto.h>

#include <optional>
#include <vector>

#include "platform/ansi_code_page.h"
#include "platform/mbcs_text.h"
#include "platform/unique_handle.h"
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
  std::string target;      // UTF-8: what is repaired, for the user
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

// The path with its last name as the file system spells it, in UTF-16:
// the engine's items carry upper-cased ANSI paths (a short name where the
// code page cannot spell the name), and undo must give the file back the
// very name it had, which a case-sensitive file system (a Linux drive under
// Wine) tells apart.
std::wstring AsSpelledOnDisk(const std::string& path) {
  const std::wstring wide = Utf8ToWide(AnsiToUtf8(path));
  WIN32_FIND_DATAW found;
  platform::UniqueFind find(FindFirstFileW(wide.c_str(), &found));
  const std::size_t slash = wide.find_last_of(L'\\');
  if (!find || slash == std::wstring::npos) return wide;
  return wide.substr(0, slash + 1) + found.cFileName;
}

bool PlanFileRepair(IReportItem* item, FileAction fileAction, RepairPlan* plan) {
  const std::string path = AnsiProperty(item, "Filename").value_or("");
  const std::wstring original = AsSpelledOnDisk(path);
  plan->target = AnsiToUtf8(path);
  plan->entry.what = "file " + WideToUtf8(original);
  plan->failedWhy = "it can be neither changed now nor scheduled for the next restart";
  long action = VEXA_ACTION_DELETE;
  if (fileAction == FileAction::Rename) {
    action = VEXA_ACTION_RENAME;
    const std::string renamed = path + ".malicious";
    plan->done = "renamed to " + AnsiToUtf8(renamed);
    plan->scheduled = "to be renamed to " + AnsiToUtf8(renamed) + " at the next restart (the file is in use)";
    plan->entry.records.push_back(FileRenameRecord(original));
  } else {
    plan->done = "deleted";
    plan->scheduled = "to be deleted at the next restart (the file is in use)";
    plan->entry.records.push_back(FileDeleteRecord(original));
  }
  if (SetAction(item, action) == S_OK) return true;
  plan->failedWhy = "the engine did not take the action";
  return false;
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
bool Repairer::PlanRepair(IReportItem* item, RepairPlan* plan) {
  plan->type = IntegerProperty(item, "Type");
  switch (plan->type.value_or(-1)) {
    case VEXA_ITEM_FILE: return PlanFileRepair(item, options_.action, plan);
    case VEXA_ITEM_REGISTRY: return PlanRegistryRepair(item, plan);
    case VEXA_ITEM_INI: return PlanIniRepair(item, plan);
    default:
      plan->target = "an item of no known kind";
      plan->failedWhy = "the engine repairs no item of this kind";
      return false;
  }
}

void Repairer::Repair(IReportItem* item) {
  if (!item) return;
  platform::CriticalSectionGuard guard(lock_);
  RepairPlan plan;
  if (!PlanRepair(item, &plan)) {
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
  // The outcome only helps undo tell a pending restart operation from one
  // that failed; the old state is already safe on disk.
  journal_.Append(FormatEntryEnd(OutcomeOf(hr)), &error);
  const std::string code = " (" + Hex32(static_cast<unsigned long>(hr)) + ")";
  if (hr == S_OK) Report(plan, "done", plan.done);
  else if (hr == S_FALSE) Report(plan, "scheduled", plan.scheduled);
  else if (hr == E_UNEXPECTED) Report(plan, "failed", "the file's action was changed after it was chosen" + code);
  else if (hr == E_INVALIDARG) Report(plan, "failed", "the item names no value to remove" + code);
  else if (hr == E_NOTIMPL) Report(plan, "failed", "the engine repairs no item of this kind" + code);
  else Report(plan, "failed", plan.failedWhy + code);
}

void Repairer::RepairFoundFile(IFileScan* engine, const std::string& path) {
  long infected = 0;
  platform::ComPtr<IReportItem> item;
  const HRESULT hr = engine->ScanFile(path.c_str(), &infected, item.put());
  if (hr == S_OK && infected && item) {
    Repair(item.get());
    return;
  }
  platform::CriticalSectionGuard guard(lock_);
  RepairPlan plan;
  plan.type = VEXA_ITEM_FILE;
  plan.target = AnsiToUtf8(path);
  Report(plan, "failed",
         hr != S_OK ? "not repaired: a second look could not scan it (" + Hex32(static_cast<unsigned long>(hr)) + ")"
                    : "not repaired: a second look found nothing in it any more");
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
                    HostOutput& output) {
  if (stopped && !findings.empty()) {
    output.Message("the check was stopped; nothing was repaired");
  } else {
    for (const platform::ComPtr<IReportItem>& item : findings) repairer.Repair(item.get());
  }
  findings.clear();
}

}  // namespace vexa::host
