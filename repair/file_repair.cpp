#include "repair/file_repair.h"

#include <new>
#include <string>

#include "engine/file_item.h"
#include "engine/item_text.h"
#include "repair/examined_file.h"
#include "repair/handle_file_ops.h"
#include "repair/item_values.h"
#include "repair/restart_schedule.h"

namespace vexa::repair {

namespace {

constexpr char kQuarantineSuffix[] = ".malicious";

bool IsActedOn(long action) {
  return action == VEXA_ACTION_LEAVE || action == VEXA_ACTION_DELETE || action == VEXA_ACTION_RENAME;
}

short ActionResultOf(HRESULT hr) {
  if (hr == S_OK) return VEXA_RESULT_DONE;
  if (hr == S_FALSE) return VEXA_RESULT_AT_RESTART;
  return VEXA_RESULT_FAILED;
}

bool Exists(const std::string& path) {
  if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  const DWORD error = GetLastError();
  return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

std::wstring Wide(const std::string& text) {
  const UINT cp = engine::ThreadAnsiCodePage();
  const int n = MultiByteToWideChar(cp, 0, text.c_str(), -1, nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(cp, 0, text.c_str(), -1, &wide[0], n);
  wide.resize(static_cast<std::size_t>(n - 1));
  return wide;
}

// Where nothing can be renamed or deleted through a handle (Windows 9x,
// which has no links either): by path, with the same rules for the
// schedule and the same look at the outcome.
FileActionOutcome ActByPath(const std::string& path, bool rename) {
  const std::string target = rename ? path + kQuarantineSuffix : std::string();
  if (!Exists(path)) return {E_FAIL, ERROR_FILE_NOT_FOUND};
  if (rename && Exists(target)) return {E_FAIL, ERROR_ALREADY_EXISTS};
  const DWORD read = GetFileAttributesA(path.c_str());
  const DWORD attributes = read == INVALID_FILE_ATTRIBUTES ? FILE_ATTRIBUTE_NORMAL : read;
  SetFileAttributesA(path.c_str(), 0);
  if (rename ? MoveFileA(path.c_str(), target.c_str()) : DeleteFileA(path.c_str())) {
    if (!Exists(path) && (!rename || Exists(target))) return {S_OK, ERROR_SUCCESS};
    SetFileAttributesA(path.c_str(), attributes);
    return {E_FAIL, kOutcomeNotOnDisk};
  }
  const DWORD error = GetLastError();
  FileActionOutcome outcome = {E_FAIL, error};
  if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) {
    const std::wstring wideTarget = Wide(target);
    DWORD scheduleError = ERROR_SUCCESS;
    outcome = ScheduleAtRestart(Wide(path), rename ? &wideTarget : nullptr, &scheduleError)
                  ? FileActionOutcome{S_FALSE, error}
                  : FileActionOutcome{E_FAIL, scheduleError};
  }
  if (outcome.hr == E_FAIL) SetFileAttributesA(path.c_str(), attributes);
  return outcome;
}

FileActionOutcome Act(const std::string& path, long action, const platform::FileIdentity& examined) {
  const bool rename = action == VEXA_ACTION_RENAME;
  if (!HandleFileOpsAvailable()) return ActByPath(path, rename);
  const std::wstring wide = Wide(path);
  if (wide.empty()) return {E_FAIL, ERROR_NO_UNICODE_TRANSLATION};
  return ActOnExaminedFile(wide, rename, examined);
}

FileActionOutcome ActOrFail(const std::string& path, long action, const platform::FileIdentity& examined) {
  try {
    return Act(path, action, examined);
  } catch (const std::bad_alloc&) {
    return {E_FAIL, ERROR_NOT_ENOUGH_MEMORY};
  }
}

}  // namespace

HRESULT STDMETHODCALLTYPE CFileRepair::Repair(IReportItem* item, long /*reserved*/) {
  if (!item) return E_POINTER;
  std::string path;
  long action = VEXA_ACTION_NOT_CHOSEN;
  // No path, no action chosen, or an action that asks for nothing: the
  // item is left as it is, result included.
  if (!ReadText(item, "Filename", &path) || !ReadInteger(item, "Action", &action) || !IsActedOn(action))
    return S_OK;

  engine::FileItemActions actions;
  // Only the engine's own items remember an earlier choice and keep a result.
  if (!engine::ReadFileItemActions(item, &actions)) return E_FAIL;

  FileActionOutcome outcome = {S_OK, ERROR_SUCCESS};
  if (actions.previousAction != VEXA_ACTION_NOT_CHOSEN) outcome.hr = E_UNEXPECTED;  // the host changed its mind
  else if (action != VEXA_ACTION_LEAVE) outcome = ActOrFail(path, action, actions.examined);
  engine::SetFileItemActionResult(item, ActionResultOf(outcome.hr));
  // The host learns why a file was scheduled or left: the calling thread's
  // last error holds the reason.
  SetLastError(outcome.reason);
  return outcome.hr;
}

}  // namespace vexa::repair
