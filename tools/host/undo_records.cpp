#include "tools/host/undo_records.h"

#include <windows.h>

#include <cstdlib>

#include "platform/unique_handle.h"
#include "tools/host/report_item_reader.h"
#include "tools/host/text_encoding.h"

namespace vexa::host {

namespace {

constexpr char kRegistryValue[] = "registry-value";
constexpr char kRegistryKey[] = "registry-key";
constexpr char kIniEntry[] = "ini-entry";
constexpr char kFileRename[] = "file-rename";
constexpr char kFileDelete[] = "file-delete";

HKEY RootHandle(long root) { return reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<unsigned long>(root))); }

std::string RootField(long root) { return Hex32(static_cast<unsigned long>(root)); }
long RootOf(const std::string& field) { return static_cast<long>(std::strtoul(field.c_str(), nullptr, 16)); }

std::string Shown(long root, const std::string& key) { return RootName(root) + "\\" + AnsiToUtf8(key); }

bool KeyExists(HKEY root, const std::string& key) {
  platform::UniqueRegKey handle;
  return RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, handle.put()) == ERROR_SUCCESS;
}

bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

UndoOutcome Restored(std::string text) { return {UndoOutcome::Kind::Restored, std::move(text), false}; }
UndoOutcome Nothing(std::string text) { return {UndoOutcome::Kind::NothingToDo, std::move(text), false}; }
UndoOutcome Cannot(std::string text, bool keep) { return {UndoOutcome::Kind::Cannot, std::move(text), keep}; }
UndoOutcome Failed(std::string text) { return {UndoOutcome::Kind::Failed, std::move(text), true}; }

// registry-value ROOT KEY NAME PRESENT TYPE HEX
UndoOutcome UndoRegistryValue(const JournalRecord& r) {
  const long root = RootOf(r[1]);
  const std::string& key = r[2];
  const std::string& name = r[3];
  const std::string shown = Shown(root, key) + " [" + (name.empty() ? "(default)" : AnsiToUtf8(name)) + "]";
  const bool present = r[4] == "1";
  const std::optional<std::vector<std::uint8_t>> data = ParseHexBytes(r[6]);
  if (!data) return Failed(shown + ": the journal's record is damaged");
  platform::UniqueRegKey handle;
  LONG error;
  if (present) {
    error = RegCreateKeyExA(RootHandle(root), key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                            handle.put(), nullptr);
    if (error == ERROR_SUCCESS)
      error = RegSetValueExA(handle.get(), name.c_str(), 0, std::strtoul(r[5].c_str(), nullptr, 10), data->data(),
                             static_cast<DWORD>(data->size()));
    if (error != ERROR_SUCCESS) return Failed(shown + ": cannot write the value back: " + ErrorText(error));
    return Restored(shown + ": value written back");
  }
  error = RegOpenKeyExA(RootHandle(root), key.c_str(), 0, KEY_WRITE, handle.put());
  if (error == ERROR_FILE_NOT_FOUND) return Nothing(shown + ": absent, as before");
  if (error == ERROR_SUCCESS) error = RegDeleteValueA(handle.get(), name.c_str());
  if (error == ERROR_FILE_NOT_FOUND) return Nothing(shown + ": absent, as before");
  if (error != ERROR_SUCCESS) return Failed(shown + ": cannot remove the value: " + ErrorText(error));
  return Restored(shown + ": removed again (it did not exist before)");
}

// registry-key ROOT KEY: the key did not exist. Only an empty key goes, so
// nothing written there since is lost.
UndoOutcome UndoRegistryKey(const JournalRecord& r) {
  const long root = RootOf(r[1]);
  const std::string shown = Shown(root, r[2]);
  platform::UniqueRegKey handle;
  LONG error = RegOpenKeyExA(RootHandle(root), r[2].c_str(), 0, KEY_READ, handle.put());
  if (error == ERROR_FILE_NOT_FOUND) return Nothing(shown + ": absent, as before");
  DWORD subkeys = 0, values = 0;
  if (error == ERROR_SUCCESS)
    error = RegQueryInfoKeyA(handle.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                             nullptr, nullptr, nullptr);
  handle.reset();
  if (error != ERROR_SUCCESS) return Failed(shown + ": cannot read the key: " + ErrorText(error));
  if (subkeys || values) return Cannot(shown + ": kept, it holds values or keys of its own now", false);
  error = RegDeleteKeyA(RootHandle(root), r[2].c_str());
  if (error != ERROR_SUCCESS) return Failed(shown + ": cannot remove the key: " + ErrorText(error));
  return Restored(shown + ": removed again (it did not exist before)");
}

// ini-entry FILE SECTION ENTRY PRESENT VALUE
UndoOutcome UndoIniEntry(const JournalRecord& r) {
  const std::string shown = AnsiToUtf8(r[1]) + " [" + AnsiToUtf8(r[2]) + "] " + AnsiToUtf8(r[3]);
  const bool present = r[4] == "1";
  // A null value removes the entry that was not there before.
  const BOOL ok = WritePrivateProfileStringA(r[2].c_str(), r[3].c_str(), present ? r[5].c_str() : nullptr,
                                             r[1].c_str());
  if (!ok) return Failed(shown + ": cannot write the file: " + ErrorText(GetLastError()));
  return Restored(shown + (present ? "=" + AnsiToUtf8(r[5]) + ": line written back" : ": removed again"));
}

// file-rename PATH TARGET
UndoOutcome UndoFileRename(const JournalRecord& r, const std::string& outcome) {
  const std::string& path = r[1];
  const std::string& target = r[2];
  const std::string shown = AnsiToUtf8(path);
  const bool original = FileExists(path), renamed = FileExists(target);
  if (renamed && !original) {
    if (!MoveFileA(target.c_str(), path.c_str()))
      return Failed(shown + ": cannot rename it back: " + ErrorText(GetLastError()));
    return Restored(shown + ": renamed back from " + AnsiToUtf8(target));
  }
  if (original && !renamed && outcome == "scheduled")
    return Cannot(shown + ": to be renamed at the next restart; undo it after the restart", true);
  if (original && !renamed) return Nothing(shown + ": still in place");
  if (original && renamed) return Cannot(shown + ": both it and " + AnsiToUtf8(target) + " exist; nothing moved", true);
  return Cannot(shown + ": neither it nor " + AnsiToUtf8(target) + " exists any more", false);
}

// file-delete PATH
UndoOutcome UndoFileDelete(const JournalRecord& r, const std::string& outcome) {
  const std::string shown = AnsiToUtf8(r[1]);
  if (!FileExists(r[1])) return Cannot(shown + ": deleted; a deleted file cannot be brought back", false);
  if (outcome == "scheduled")
    return Cannot(shown + ": to be deleted at the next restart; undo cannot stop that", false);
  return Nothing(shown + ": still in place");
}

}  // namespace

std::string RootName(long root) {
  const char* name = RegistryRootName(root);
  return name ? name : RootField(root);
}

std::optional<JournalRecord> RegistryValueRecord(long root, const std::string& key, const std::string& name,
                                                 std::string* error) {
  JournalRecord record = {kRegistryValue, RootField(root), key, name, "0", "0", ""};
  platform::UniqueRegKey handle;
  LONG result = RegOpenKeyExA(RootHandle(root), key.c_str(), 0, KEY_READ, handle.put());
  if (result == ERROR_FILE_NOT_FOUND) return record;
  DWORD type = 0, size = 0;
  if (result == ERROR_SUCCESS) result = RegQueryValueExA(handle.get(), name.c_str(), nullptr, &type, nullptr, &size);
  if (result == ERROR_FILE_NOT_FOUND) return record;
  std::vector<std::uint8_t> data(size);
  if (result == ERROR_SUCCESS)
    result = RegQueryValueExA(handle.get(), name.c_str(), nullptr, &type, data.data(), &size);
  if (result != ERROR_SUCCESS) {
    *error = "cannot read " + Shown(root, key) + " first: " + ErrorText(static_cast<DWORD>(result));
    return std::nullopt;
  }
  data.resize(size);
  record[4] = "1";
  record[5] = std::to_string(type);
  record[6] = HexBytes(data);
  return record;
}

std::vector<JournalRecord> MissingKeyRecords(long root, const std::string& key) {
  std::vector<JournalRecord> records;
  for (std::size_t end = key.find('\\');; end = key.find('\\', end + 1)) {
    const std::string part = key.substr(0, end);
    if (!part.empty() && (!records.empty() || !KeyExists(RootHandle(root), part)))
      records.push_back({kRegistryKey, RootField(root), part});
    if (end == std::string::npos) return records;
  }
}

JournalRecord IniEntryRecord(const std::string& file, const std::string& section, const std::string& entry) {
  // The profile functions give no sign of a missing entry but the default
  // they are handed back, so two different defaults tell.
  std::vector<char> value(1024);
  for (;;) {
    const DWORD size = static_cast<DWORD>(value.size());
    const DWORD a = GetPrivateProfileStringA(section.c_str(), entry.c_str(), "\x01", value.data(), size, file.c_str());
    if (a + 1 < size) break;
    value.resize(value.size() * 2);
  }
  const std::string first(value.data());
  std::vector<char> check(value.size());
  GetPrivateProfileStringA(section.c_str(), entry.c_str(), "\x02", check.data(), static_cast<DWORD>(check.size()),
                           file.c_str());
  const bool present = first == std::string(check.data());
  return {kIniEntry, file, section, entry, present ? "1" : "0", present ? first : std::string()};
}

JournalRecord FileRenameRecord(const std::string& path, const std::string& target) { return {kFileRename, path, target}; }
JournalRecord FileDeleteRecord(const std::string& path) { return {kFileDelete, path}; }

UndoOutcome UndoRecord(const JournalRecord& r, const std::string& outcome) {
  const std::string& kind = r[0];
  if (kind == kRegistryValue && r.size() == 7) return UndoRegistryValue(r);
  if (kind == kRegistryKey && r.size() == 3) return UndoRegistryKey(r);
  if (kind == kIniEntry && r.size() == 6) return UndoIniEntry(r);
  if (kind == kFileRename && r.size() == 3) return UndoFileRename(r, outcome);
  if (kind == kFileDelete && r.size() == 2) return UndoFileDelete(r, outcome);
  return Failed("a journal record of no known form (" + AnsiToUtf8(kind) + ")");
}

bool UndoEntry(const JournalEntry& entry, const std::function<void(const UndoOutcome&)>& each) {
  bool keep = false;
  for (auto record = entry.records.rbegin(); record != entry.records.rend(); ++record) {
    const UndoOutcome outcome = UndoRecord(*record, entry.outcome.value_or(""));
    keep = keep || outcome.keep;
    each(outcome);
  }
  return keep;
}

}  // namespace vexa::host
