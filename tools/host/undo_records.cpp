/*
 * Records what a repair is about to change and later undoes the change from that record. A record
 * is a list of UTF-8 fields, the first naming its kind. The functions for registry values, missing
 * keys and ini entries read the present state, so they have to run before the change. UndoRecord
 * picks an undo function by kind and field count; that function parses the fields, asks the
 * matching UndoMay check where the kind has one, and only then touches the system. The outcome
 * carries a text for the user and whether the record stays in the journal.
 */
#include "tools/host/undo_records.h"

#include <windows.h>

#include <cstdlib>

#include "platform/link_check.h"
#include "platform/unique_handle.h"
#include "tools/host/file_by_handle.h"
#include "tools/host/report_item_reader.h"
#include "tools/host/text_encoding.h"
#include "tools/host/undo_records_scope.h"

namespace vexa::host {

namespace {

// These words are written into records and compared again on undo: a changed word would make
// records already in a journal read as damaged.
constexpr char kRegistryValue[] = "registry-value";
constexpr char kRegistryKey[] = "registry-key";
constexpr char kIniEntry[] = "ini-entry";
constexpr char kFileRename[] = "file-rename";
constexpr char kFileDelete[] = "file-delete";
constexpr wchar_t kRenamedSuffix[] = L".malicious";

HKEY RootHandle(long root) { return reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<unsigned long>(root))); }

std::string RootField(long root) { return Hex32(static_cast<unsigned long>(root)); }

// "0x" and up to eight hex digits, as RootField writes them.
std::optional<long> ParseRoot(const std::string& field) {
  // At most eight digits fit the 32 bits of a Windows long. "0x80000002" is read as unsigned and
  // then cast, so its top bit survives. The digit test also rules out the signs and blanks strtoul
  // would accept.
  std::string_view digits = field;
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) digits.remove_prefix(2);
  if (digits.empty() || digits.size() > 8 || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    return std::nullopt;
  return static_cast<long>(std::strtoul(std::string(digits).c_str(), nullptr, 16));
}

std::optional<DWORD> ParseType(const std::string& field) {
  // Ten digits are enough for 4294967295, the largest DWORD. Parsing in 64 bits lets 4294967296 be
  // seen as too large instead of wrapping to 0.
  if (field.empty() || field.size() > 10 || field.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  const unsigned long long type = std::strtoull(field.c_str(), nullptr, 10);
  if (type > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<DWORD>(type);
}

bool IsFlag(const std::string& field) { return field == "0" || field == "1"; }

std::string Shown(long root, const std::string& key) { return RootName(root) + "\\" + key; }

bool KeyExists(HKEY root, const std::wstring& key) {
  platform::UniqueRegKey handle;
  return RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, handle.put()) == ERROR_SUCCESS;
}

// True for a folder too, as only the presence of attributes is tested; UndoFileRename looks at the
// kind of file itself.
bool FileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string WindowsFolder() {
  wchar_t folder[MAX_PATH] = {};
  const UINT n = GetWindowsDirectoryW(folder, MAX_PATH);
  // When the buffer is too short the call returns the size it needs, so a result of MAX_PATH or
  // more is no path, and the folder is given as empty.
  return n && n < MAX_PATH ? WideToUtf8(std::wstring_view(folder, n)) : std::string();
}

// The last member says whether the record stays in the journal. Failed and Refused keep it,
// Restored and Nothing let it go, and Cannot leaves that to its caller, since some obstacles pass
// and others do not.
UndoOutcome Restored(std::string text) { return {UndoOutcome::Kind::Restored, std::move(text), false}; }
UndoOutcome Nothing(std::string text) { return {UndoOutcome::Kind::NothingToDo, std::move(text), false}; }
UndoOutcome Cannot(std::string text, bool keep) { return {UndoOutcome::Kind::Cannot, std::move(text), keep}; }
UndoOutcome Failed(std::string text) { return {UndoOutcome::Kind::Failed, std::move(text), true}; }
UndoOutcome Refused(std::string text) {
  return {UndoOutcome::Kind::Refused, std::move(text) + "; left in the journal", true};
}
// Shows the raw fields joined with " | ", and keeps the record by way of Refused.
UndoOutcome Damaged(const JournalRecord& r) {
  std::string text;
  for (const std::string& field : r) text += (text.empty() ? "" : " | ") + field;
  return Refused("a journal record that does not read whole (" + text + ")");
}

// registry-value ROOT KEY NAME PRESENT TYPE HEX
UndoOutcome UndoRegistryValue(const JournalRecord& r) {
  // The indexes up to 6 rely on UndoRecord having counted seven fields.
  const std::optional<long> root = ParseRoot(r[1]);
  const std::optional<std::wstring> key = Utf8ToWideExact(r[2]), name = Utf8ToWideExact(r[3]);
  const std::optional<DWORD> type = ParseType(r[5]);
  const std::optional<std::vector<std::uint8_t>> data = ParseHexBytes(r[6]);
  const bool present = r[4] == "1";
  // A record that says the value was absent yet carries data contradicts itself. An empty name is
  // allowed: it is the key's default value.
  if (!root || !key || !name || !IsFlag(r[4]) || !type || !data || (!present && !data->empty())) return Damaged(r);
  const std::string shown = Shown(*root, r[2]) + " [" + (r[3].empty() ? "(default)" : r[3]) + "]";
  if (!UndoMayWriteValue(*root, r[2], r[3])) return Refused(shown + ": no repair of this host changes that value");
  platform::UniqueRegKey handle;
  LONG error;
  if (present) {
    // Creates the key if it has gone since the repair, so the old value can be written back even
    // then; an existing key is just opened.
    error = RegCreateKeyExW(RootHandle(*root), key->c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                            handle.put(), nullptr);
    if (error == ERROR_SUCCESS)
      error = RegSetValueExW(handle.get(), name->c_str(), 0, *type, data->data(), static_cast<DWORD>(data->size()));
    if (error != ERROR_SUCCESS) return Failed(shown + ": cannot write the value back: " + ErrorText(error));
    return Restored(shown + ": value written back");
  }
  // Opened, not created: if the key is gone, so is the value, which already is the state before
  // the repair.
  error = RegOpenKeyExW(RootHandle(*root), key->c_str(), 0, KEY_WRITE, handle.put());
  if (error == ERROR_FILE_NOT_FOUND) return Nothing(shown + ": absent, as before");
  if (error == ERROR_SUCCESS) error = RegDeleteValueW(handle.get(), name->c_str());
  if (error == ERROR_FILE_NOT_FOUND) return Nothing(shown + ": absent, as before");
  if (error != ERROR_SUCCESS) return Failed(shown + ": cannot remove the value: " + ErrorText(error));
  return Restored(shown + ": removed again (it did not exist before)");
}

// registry-key ROOT KEY: the key did not exist. Only an empty key goes, so
// nothing written there since is lost.
UndoOutcome UndoRegistryKey(const JournalRecord& r) {
  const std::optional<long> root = ParseRoot(r[1]);
  const std::optional<std::wstring> key = Utf8ToWideExact(r[2]);
  // An empty key would mean the root itself, which MissingKeyRecords never records.
  if (!root || !key || key->empty()) return Damaged(r);
  const std::string shown = Shown(*root, r[2]);
  if (!UndoMayRemoveKey(*root, r[2])) return Refused(shown + ": no repair of this host makes that key");
  platform::UniqueRegKey handle;
  LONG error = RegOpenKeyExW(RootHandle(*root), key->c_str(), 0, KEY_READ, handle.put());
  if (error == ERROR_FILE_NOT_FOUND) return Nothing(shown + ": absent, as before");
  DWORD subkeys = 0, values = 0;
  if (error == ERROR_SUCCESS)
    error = RegQueryInfoKeyW(handle.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                             nullptr, nullptr, nullptr);
  // A registry key lives on until its last handle is closed, so this one goes before the delete by
  // name.
  handle.reset();
  if (error != ERROR_SUCCESS) return Failed(shown + ": cannot read the key: " + ErrorText(error));
  // The record is dropped here: the key is now in use by something else, and undo gives up its
  // claim to it.
  if (subkeys || values) return Cannot(shown + ": kept, it holds values or keys of its own now", false);
  // This call refuses a key that has subkeys, so one made after the count above still keeps the
  // key.
  error = RegDeleteKeyW(RootHandle(*root), key->c_str());
  if (error != ERROR_SUCCESS) return Failed(shown + ": cannot remove the key: " + ErrorText(error));
  return Restored(shown + ": removed again (it did not exist before)");
}

// ini-entry FILE SECTION ENTRY PRESENT VALUE
UndoOutcome UndoIniEntry(const JournalRecord& r) {
  // PRESENT "1" with an empty VALUE is an entry that stood there with nothing after the '='. With
  // PRESENT "0" a VALUE makes the record damaged.
  const std::optional<std::wstring> file = Utf8ToWideExact(r[1]), section = Utf8ToWideExact(r[2]),
                                    entry = Utf8ToWideExact(r[3]), value = Utf8ToWideExact(r[5]);
  const bool present = r[4] == "1";
  if (!file || !section || !entry || !value || !IsFlag(r[4]) || (!present && !value->empty())) return Damaged(r);
  const std::string shown = r[1] + " [" + r[2] + "] " + r[3];
  if (!UndoMayWriteIniEntry(r[1], r[2], r[3], WindowsFolder()))
    return Refused(shown + ": no repair of this host changes that entry");
  // A null value removes the entry that was not there before.
  if (!WritePrivateProfileStringW(section->c_str(), entry->c_str(), present ? value->c_str() : nullptr, file->c_str()))
    return Failed(shown + ": cannot write the file: " + ErrorText(GetLastError()));
  return Restored(shown + (present ? "=" + r[5] + ": line written back" : ": removed again"));
}

// file-rename PATH PATH.malicious
UndoOutcome UndoFileRename(const JournalRecord& r, const std::string& outcome) {
  const std::optional<std::wstring> path = Utf8ToWideExact(r[1]), target = Utf8ToWideExact(r[2]);
  if (!path || !target) return Damaged(r);
  const std::string& shown = r[1];
  if (!UndoMayRenameBack(r[1], r[2]))
    return Refused(shown + ": undo renames back only from the same name with \".malicious\" added (not from " + r[2] +
                   ")");
  // Which of the two names exist decides the rest. Only the renamed one: move it back. Only the
  // original: the rename has not happened, and if it is scheduled the record stays for an undo
  // after the restart. Both: nothing is overwritten, and the record stays. Neither: nothing is
  // left to move, so the record goes.
  const bool original = FileExists(*path), renamed = FileExists(*target);
  if (renamed && !original) {
    // The quarantined file as the repair left it: a plain file of that
    // folder, not a link someone put in its place.
    platform::UniqueFile file(CreateFileW(target->c_str(), DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                          FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file) return Failed(shown + ": cannot rename it back: " + ErrorText(GetLastError()));
    // The open above takes a link itself instead of its target, and backup semantics let a folder
    // open, so both reach this test. Without FILE_SHARE_DELETE no one else can rename or delete
    // the file while the handle is held.
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!GetFileInformationByHandle(file.get(), &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        platform::ReachedThroughLink(file.get(), *target))
      return Refused(shown + ": " + r[2] + " is a folder or a link (or has a second name), not the file a repair "
                     "renamed; nothing moved");
    // Renames through the handle just examined, so the file moved is the file that was checked,
    // not whatever the name leads to by now.
    if (const DWORD error = RenameByHandle(file.get(), *path, false); error != ERROR_SUCCESS)
      return Failed(shown + ": cannot rename it back: " + ErrorText(error));
    file.reset();
    if (!FileExists(*path) || FileExists(*target))
      return Failed(shown + ": the rename back reported success, but the file is not under its name");
    return Restored(shown + ": renamed back from " + r[2]);
  }
  if (original && !renamed && outcome == "scheduled")
    return Cannot(shown + ": to be renamed at the next restart; undo it after the restart", true);
  if (original && !renamed) return Nothing(shown + ": still in place");
  if (original && renamed) return Cannot(shown + ": both it and " + r[2] + " exist; nothing moved", true);
  return Cannot(shown + ": neither it nor " + r[2] + " exists any more", false);
}

// file-delete PATH
UndoOutcome UndoFileDelete(const JournalRecord& r, const std::string& outcome) {
  const std::optional<std::wstring> path = Utf8ToWideExact(r[1]);
  if (!path) return Damaged(r);
  // Both Cannot outcomes here drop the record, as a later undo could do no more.
  if (!FileExists(*path)) return Cannot(r[1] + ": deleted; a deleted file cannot be brought back", false);
  if (outcome == "scheduled")
    return Cannot(r[1] + ": to be deleted at the next restart; undo cannot stop that", false);
  return Nothing(r[1] + ": still in place");
}

}  // namespace

std::string RootName(long root) {
  const char* name = RegistryRootName(root);
  return name ? name : RootField(root);
}

std::optional<JournalRecord> RegistryValueRecord(long root, const std::string& key, const std::string& name,
                                                 std::string* error) {
  // Starts as the record of an absent value, with PRESENT "0", type "0" and no data, and is
  // returned like that when the key or the value is not found.
  JournalRecord record = {kRegistryValue, RootField(root), key, name, "0", "0", ""};
  const std::wstring wideKey = Utf8ToWide(key), wideName = Utf8ToWide(name);
  platform::UniqueRegKey handle;
  LONG result = RegOpenKeyExW(RootHandle(root), wideKey.c_str(), 0, KEY_READ, handle.put());
  if (result == ERROR_FILE_NOT_FOUND) return record;
  DWORD type = 0, size = 0;
  std::vector<std::uint8_t> data;
  // The value may grow between the two calls: ask again until it fits.
  while (result == ERROR_SUCCESS) {
    result = RegQueryValueExW(handle.get(), wideName.c_str(), nullptr, &type, nullptr, &size);
    if (result != ERROR_SUCCESS) break;
    data.resize(size);
    // If the value grew from 10 to 20 bytes since the size was asked, this gives ERROR_MORE_DATA
    // and the loop starts over with the new size.
    result = RegQueryValueExW(handle.get(), wideName.c_str(), nullptr, &type, data.data(), &size);
    // The value may also have shrunk; `size` now holds the bytes really read.
    if (result == ERROR_SUCCESS) data.resize(size);
    if (result != ERROR_MORE_DATA) break;
    result = ERROR_SUCCESS;
  }
  if (result == ERROR_FILE_NOT_FOUND) return record;
  // Any other error gives no record. One that said "absent" would make undo delete a value that
  // was there all along.
  if (result != ERROR_SUCCESS) {
    *error = "cannot read " + Shown(root, key) + " first: " + ErrorText(static_cast<DWORD>(result));
    return std::nullopt;
  }
  record[4] = "1";
  record[5] = std::to_string(type);
  record[6] = HexBytes(data);
  return record;
}

// Lists the keys on the path that do not exist yet, parents first. For "A\B\C" with only "A"
// present the records are "A\B" and "A\B\C". Undo has to take them in reverse, because
// UndoRegistryKey removes only a key with nothing under it.
std::vector<JournalRecord> MissingKeyRecords(long root, const std::string& key) {
  std::vector<JournalRecord> records;
  for (std::size_t end = key.find('\\');; end = key.find('\\', end + 1)) {
    const std::string part = key.substr(0, end);
    // Below a missing key nothing can exist, so after the first record the rest are added without
    // a lookup. A leading backslash gives an empty part, which is skipped.
    if (!part.empty() && (!records.empty() || !KeyExists(RootHandle(root), Utf8ToWide(part))))
      records.push_back({kRegistryKey, RootField(root), part});
    // At the last part `end` is npos, so substr took the whole key; returning here also keeps npos
    // + 1 out of the next search.
    if (end == std::string::npos) return records;
  }
}

JournalRecord IniEntryRecord(const std::string& file, const std::string& section, const std::string& entry) {
  const std::wstring wideFile = Utf8ToWide(file), wideSection = Utf8ToWide(section), wideEntry = Utf8ToWide(entry);
  // The profile functions give no sign of a missing entry but the default
  // they are handed back, so two different defaults tell.
  std::vector<wchar_t> value(1024);
  for (;;) {
    const DWORD size = static_cast<DWORD>(value.size());
    // A text that does not fit is cut to size - 1 characters. With 1024, a result of 1023 may be
    // cut, so the buffer doubles to 2048 and the entry is read again; 1022 is known to be whole.
    const DWORD a =
        GetPrivateProfileStringW(wideSection.c_str(), wideEntry.c_str(), L"\x01", value.data(), size, wideFile.c_str());
    if (a + 1 < size) break;
    value.resize(value.size() * 2);
  }
  const std::wstring first(value.data());
  std::vector<wchar_t> check(value.size());
  GetPrivateProfileStringW(wideSection.c_str(), wideEntry.c_str(), L"\x02", check.data(),
                           static_cast<DWORD>(check.size()), wideFile.c_str());
  // A missing entry reads as "\x01" and then as "\x02", which differ. An entry that is there reads
  // the same both times, even if its value happens to be one of the two.
  const bool present = first == std::wstring(check.data());
  return {kIniEntry, file, section, entry, present ? "1" : "0", present ? WideToUtf8(first) : std::string()};
}

JournalRecord FileRenameRecord(const std::wstring& path) {
  return {kFileRename, WideToUtf8(path), WideToUtf8(path + kRenamedSuffix)};
}
JournalRecord FileDeleteRecord(const std::wstring& path) { return {kFileDelete, WideToUtf8(path)}; }

// Turns a record with ANSI fields into the UTF-8 form the undo functions read. Registry data needs
// a second step, as its text is hidden in hex digits that the field conversion leaves alone.
JournalRecord UpgradedRecord(const JournalRecord& version1) {
  JournalRecord record;
  for (const std::string& field : version1) record.push_back(AnsiToUtf8(field));
  // The ANSI functions gave texts as ANSI bytes; the UTF-16 ones write them.
  const std::optional<DWORD> type = record.size() == 7 && record[0] == kRegistryValue ? ParseType(record[5]) : std::nullopt;
  const std::optional<std::vector<std::uint8_t>> data = type ? ParseHexBytes(version1[6]) : std::nullopt;
  if (data && (*type == REG_SZ || *type == REG_EXPAND_SZ || *type == REG_MULTI_SZ)) {
    // Converted by length, so the NULs inside and at the end of the data survive, as REG_MULTI_SZ
    // needs. The bytes 41 00 ("A" and its NUL) become 41 00 00 00. Data of other types keeps its
    // bytes.
    const std::wstring wide = Utf8ToWide(AnsiToUtf8(std::string(data->begin(), data->end())));
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(wide.data());
    record[6] = HexBytes(std::vector<std::uint8_t>(bytes, bytes + wide.size() * sizeof(wchar_t)));
  }
  return record;
}

std::optional<std::string> RenameTarget(const JournalRecord& r) {
  if (r.size() == 3 && r[0] == kFileRename) return r[2];
  return std::nullopt;
}

UndoOutcome UndoRecord(const JournalRecord& r, const std::string& outcome) {
  // The record must have at least one field, as the kind is read before the fields are counted.
  // The counts tested below are what lets each undo function index its fields directly; an unknown
  // kind or a wrong count ends as Damaged and stays in the journal.
  const std::string& kind = r[0];
  if (kind == kRegistryValue && r.size() == 7) return UndoRegistryValue(r);
  if (kind == kRegistryKey && r.size() == 3) return UndoRegistryKey(r);
  if (kind == kIniEntry && r.size() == 6) return UndoIniEntry(r);
  if (kind == kFileRename && r.size() == 3) return UndoFileRename(r, outcome);
  if (kind == kFileDelete && r.size() == 2) return UndoFileDelete(r, outcome);
  return Damaged(r);
}

}  // namespace vexa::host
