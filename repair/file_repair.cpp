#include "repair/file_repair.h"

#include <new>
#include <string>

#include "engine/file_item.h"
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

// Now when the platform lets us, else at the next restart. The attributes
// are cleared so that a read-only file goes too; when the file can be
// neither changed now nor scheduled, it gets them back, so a failed
// repair leaves the file as it found it.
HRESULT Act(const std::string& path, long action) {
  const std::string target = action == VEXA_ACTION_RENAME ? path + kQuarantineSuffix : std::string();
  const DWORD attributes = GetFileAttributesA(path.c_str());
  SetFileAttributesA(path.c_str(), 0);
  const char* const newName = action == VEXA_ACTION_RENAME ? target.c_str() : nullptr;
  const BOOL now = newName ? MoveFileA(path.c_str(), newName) : DeleteFileA(path.c_str());
  const HRESULT hr = now ? S_OK : ScheduleAtRestart(path.c_str(), newName) ? S_FALSE : E_FAIL;
  if (hr == E_FAIL && attributes != INVALID_FILE_ATTRIBUTES) SetFileAttributesA(path.c_str(), attributes);
  return hr;
}

HRESULT ActOrFail(const std::string& path, long action) {
  try {
    return Act(path, action);
  } catch (const std::bad_alloc&) {
    return E_FAIL;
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

  HRESULT hr;
  if (actions.previousAction != VEXA_ACTION_NOT_CHOSEN) hr = E_UNEXPECTED;  // the host changed its mind
  else if (action == VEXA_ACTION_LEAVE) hr = S_OK;
  else hr = ActOrFail(path, action);
  engine::SetFileItemActionResult(item, ActionResultOf(hr));
  return hr;
}

}  // namespace vexa::repair
