#include "repair/registry_repair.h"

#include <new>
#include <string>

#include "checks/associations/association_table.h"
#include "checks/registry/registry_key.h"
#include "engine/nt_family.h"
#include "repair/item_values.h"

namespace vexa::repair {

namespace {

// An undefined variable stays in the text as %NAME%; the command's own
// placeholders are %1 and %*. A quoted folder hides the variable from a
// look at the first character alone, so the whole text is searched ('%'
// is never the trail byte of a double-byte character).
bool HasUnexpandedVariable(const std::string& command) {
  for (std::size_t i = command.find('%'); i != std::string::npos; i = command.find('%', i + 1)) {
    const unsigned char next = i + 1 < command.size() ? static_cast<unsigned char>(command[i + 1]) : 0;
    if ((next >= 'A' && next <= 'Z') || (next >= 'a' && next <= 'z')) return true;
  }
  return false;
}

// The default command of the SubType's file type, in this platform's form
// with its environment references expanded; false when there is none to
// write (an unknown SubType, a variable the system does not define, or an
// expansion longer than a path).
bool DefaultCommandText(long subType, std::string* command) {
  const checks::DefaultCommand entry = checks::DefaultCommandForSubType(subType, engine::NtFamilyFlag() != 0);
  if (!entry.text) return false;
  if (!entry.expand) {
    *command = entry.text;
    return true;
  }
  char expanded[MAX_PATH];
  const DWORD length = ExpandEnvironmentStringsA(entry.text, expanded, sizeof expanded);
  if (length == 0 || length > sizeof expanded) return false;
  *command = expanded;
  return !HasUnexpandedVariable(*command);
}

// The key below HKEY_CLASSES_ROOT is created when missing; its default
// value is set in one write.
HRESULT RestoreOpenCommand(const std::string& key, long subType) {
  std::string command;
  if (!DefaultCommandText(subType, &command)) return E_FAIL;
  return checks::RegistryKey::SetKeyText(HKEY_CLASSES_ROOT, key.c_str(), command.c_str(), nullptr) == ERROR_SUCCESS
             ? S_OK
             : E_FAIL;
}

// The backup is written before the value is deleted, so that no failure
// on the way loses it: a failed delete leaves the value and a copy. A
// value that is not there has nothing to back up, and nothing changes.
HRESULT RemoveStartupValue(IReportItem* item, long root, const std::string& key) {
  checks::RegistryKey startup;
  if (startup.Open(checks::RootHandle(root), key.c_str()) != ERROR_SUCCESS) return E_FAIL;
  std::string valueName;
  if (!ReadText(item, "ValueName", &valueName)) return E_INVALIDARG;
  std::string value;
  if (!ReadText(item, "Value", &value)) return E_FAIL;
  if (RegQueryValueExA(startup.Handle(), valueName.c_str(), nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
    return E_FAIL;

  checks::RegistryKey backup;
  if (backup.Create(startup.Handle(), kBackupSubkey) != ERROR_SUCCESS) return E_FAIL;
  if (backup.SetText(valueName.c_str(), value.c_str()) != ERROR_SUCCESS) return E_FAIL;
  return RegDeleteValueA(startup.Handle(), valueName.c_str()) == ERROR_SUCCESS ? S_OK : E_FAIL;
}

}  // namespace

HRESULT STDMETHODCALLTYPE CRegistryRepair::Repair(IReportItem* item, long /*reserved*/) {
  if (!item) return E_POINTER;
  long root = 0, subType = 0;
  std::string key;
  if (!ReadInteger(item, "Root", &root) || !ReadText(item, "Key", &key) || !ReadInteger(item, "SubType", &subType))
    return E_FAIL;
  try {
    if (subType == VEXA_SUBTYPE_STARTUP_VALUE) return RemoveStartupValue(item, root, key);
    // The open command of a file type; "Root" plays no part.
    return RestoreOpenCommand(key, subType);
  } catch (const std::bad_alloc&) {
    return E_FAIL;
  }
}

}  // namespace vexa::repair
