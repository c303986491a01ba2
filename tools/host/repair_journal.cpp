#include "tools/host/repair_journal.h"

#include <shlobj.h>

#include <optional>

#include "platform/file_identity.h"
#include "platform/link_check.h"
#include "tools/host/file_by_handle.h"
#include "tools/host/text_encoding.h"
#include "tools/host/undo_records.h"

namespace vexa::host {

namespace {

constexpr DWORD kHeadBytes = 64;  // enough for the header line

std::string DefaultJournalPath() {
  wchar_t folder[MAX_PATH] = {};
  std::wstring base;
  if (SHGetSpecialFolderPathW(nullptr, folder, CSIDL_APPDATA, TRUE)) {
    base = folder;
  } else {
    GetModuleFileNameW(nullptr, folder, MAX_PATH);
    base = folder;
    base.resize(base.find_last_of(L'\\') == std::wstring::npos ? 0 : base.find_last_of(L'\\'));
  }
  if (!base.empty() && base.back() == L'\\') base.pop_back();
  base += L"\\vexa";
  CreateDirectoryW(base.c_str(), nullptr);
  return WideToUtf8(base + L"\\repair-journal.txt");
}

bool WriteAll(HANDLE file, const std::string& text) {
  DWORD written = 0;
  return WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
         written == text.size() && FlushFileBuffers(file);
}

bool ReadAt(HANDLE file, DWORD offset, DWORD size, std::string* text) {
  text->assign(size, '\0');
  DWORD read = 0;
  if (SetFilePointer(file, static_cast<LONG>(offset), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return false;
  return size == 0 || (ReadFile(file, &(*text)[0], size, &read, nullptr) && read == size);
}

bool Missing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

std::string LinkError(const std::wstring& path) {
  return WideToUtf8(path) + " is a link, or a name of a file that has another; it is not used";
}

// A file left at `path` by an earlier run that ended before it could
// remove it, unless it is a link.
bool RemoveLeftover(const std::wstring& path, std::string* error) {
  platform::UniqueFile file(CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file && Missing(GetLastError())) return true;
  if (file && platform::ReachedThroughLink(file.get(), path)) {
    *error = LinkError(path);
    return false;
  }
  if (!file || !RemoveByHandle(file.get())) {
    *error = "cannot remove " + WideToUtf8(path) + ": " + ErrorText(GetLastError());
    return false;
  }
  return true;
}

// A file of that name made afresh (so it is no link), an older one that is
// a plain file removed first.
platform::UniqueFile MakeFresh(const std::wstring& path, std::string* error) {
  for (int tries = 0;; ++tries) {
    platform::UniqueFile file(
        CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    const DWORD code = GetLastError();
    if (file) return file;
    if (tries == 0 && (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS)) {
      if (RemoveLeftover(path, error)) continue;
      return {};
    }
    *error = "cannot write " + WideToUtf8(path) + ": " + ErrorText(code);
    return {};
  }
}

// Writes `text` as the whole journal: into NAME.new, then moved over the
// journal's name. Where NAME.new is a link (or will not go), a name of this
// process's own takes its place.
bool WriteReplacing(const std::wstring& path, const std::string& text, std::string* error) {
  std::wstring fresh = path + L".new";
  platform::UniqueFile file = MakeFresh(fresh, error);
  if (!file) {
    fresh = path + L".new-" + std::to_wstring(GetCurrentProcessId());
    file = MakeFresh(fresh, error);
    if (!file) return false;
  }
  if (!WriteAll(file.get(), text)) {
    *error = "cannot write " + WideToUtf8(fresh) + ": " + ErrorText(GetLastError());
    RemoveByHandle(file.get());
    return false;
  }
  // Through the handle that wrote it: the rename replaces the journal's
  // name itself (a link there is replaced, its target left alone), and what
  // moves is the name the file was made under, even when a link has taken
  // it meanwhile; a move by path would carry the link's target over the
  // journal.
  if (const DWORD code = RenameByHandle(file.get(), path, true); code != ERROR_SUCCESS) {
    *error = "cannot replace the repair journal " + WideToUtf8(path) + ": " + ErrorText(code);
    RemoveByHandle(file.get());
    return false;
  }
  const platform::FileIdentity written = platform::IdentityOf(file.get());
  file.reset();
  platform::UniqueFile now(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!now || platform::ReachedThroughLink(now.get(), path) || !written.SameFile(platform::IdentityOf(now.get()))) {
    *error = "the repair journal " + WideToUtf8(path) + " was swapped while it was written anew (" + WideToUtf8(fresh) +
             " was replaced by another file or a link); what it held is lost";
    return false;
  }
  return true;
}

std::vector<JournalEntry> Upgraded(const ParsedJournal& journal) {
  if (journal.version != 1) return journal.entries;
  std::vector<JournalEntry> entries;
  for (const JournalEntry& old : journal.entries) {
    JournalEntry entry{AnsiToUtf8(old.what), {}, std::nullopt};
    if (old.outcome) entry.outcome = AnsiToUtf8(*old.outcome);
    for (const JournalRecord& record : old.records) entry.records.push_back(UpgradedRecord(record));
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace

RepairJournal::RepairJournal(const std::string& file)
    : path_(file.empty() ? DefaultJournalPath() : file), wide_(Utf8ToWide(path_)) {}

bool RepairJournal::Exists() const {
  return GetFileAttributesW(wide_.c_str()) != INVALID_FILE_ATTRIBUTES || !Missing(GetLastError());
}

bool RepairJournal::Lock(std::string* error) {
  const std::wstring path = wide_ + L".lock";
  platform::UniqueFile file;
  // Never OPEN_ALWAYS: through a dangling link it would make the link's
  // target. Such a link is not there for the open and is for the create.
  for (int tries = 0; !file && tries < 3; ++tries) {
    file.reset(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (file || !Missing(GetLastError())) break;
    file.reset(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    const DWORD code = GetLastError();
    if (!file && code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) break;
  }
  if (!file) {
    *error = "cannot open the repair journal's lock file " + WideToUtf8(path) + ": " + ErrorText(GetLastError());
    return false;
  }
  if (platform::ReachedThroughLink(file.get(), path)) {
    *error = LinkError(path);
    return false;
  }
  OVERLAPPED at = {};
  if (!LockFileEx(file.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at)) {
    *error = "cannot lock the repair journal " + path_ + ": " + ErrorText(GetLastError());
    return false;
  }
  lock_ = std::move(file);  // closing the handle releases the lock
  return true;
}

platform::UniqueFile RepairJournal::Open(DWORD access, bool* exists, std::string* text, std::string* error) {
  *exists = true;
  platform::UniqueFile file(CreateFileW(wide_.c_str(), access, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file) {
    const DWORD code = GetLastError();
    if (Missing(code)) *exists = false;
    else *error = "cannot open the repair journal " + path_ + ": " + ErrorText(code);
    return {};
  }
  if (platform::ReachedThroughLink(file.get(), wide_)) {
    *error = LinkError(wide_);
    return {};
  }
  const DWORD size = GetFileSize(file.get(), nullptr);
  std::string head;
  if (size == INVALID_FILE_SIZE || !ReadAt(file.get(), 0, text ? size : std::min(size, kHeadBytes), &head)) {
    *error = "cannot read the repair journal " + path_ + ": " + ErrorText(GetLastError());
    return {};
  }
  if (size > 0 && !JournalVersion(head)) {
    *error = path_ + " is not a repair journal (of this version or an older one); it was left as it is";
    return {};
  }
  if (text) *text = std::move(head);
  return file;
}

bool RepairJournal::Append(const std::string& text, std::string* error) {
  // An append is a read-modify-write of its own: a caller that holds no
  // lock gets one for it.
  std::optional<JournalLock> own;
  if (!lock_ && !own.emplace(*this, error).Held()) return false;
  bool exists = false;
  std::string head;
  platform::UniqueFile file = Open(GENERIC_READ | GENERIC_WRITE, &exists, nullptr, error);
  if (!file && exists) return false;
  if (!file) {
    file.reset(CreateFileW(wide_.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
      *error = "cannot open the repair journal " + path_ + ": " + ErrorText(GetLastError());
      return false;
    }
  }
  const DWORD size = GetFileSize(file.get(), nullptr);
  std::string start, last;
  if (size == INVALID_FILE_SIZE || !ReadAt(file.get(), 0, std::min(size, kHeadBytes), &start) ||
      !ReadAt(file.get(), size ? size - 1 : 0, size ? 1 : 0, &last)) {
    *error = "cannot read the repair journal " + path_ + ": " + ErrorText(GetLastError());
    return false;
  }
  std::string added = text;
  if (size == 0) {
    added = FormatJournal({}) + text;
  } else if (JournalVersion(start) == 1) {
    // An older journal is written anew in this version, with the text.
    std::vector<JournalEntry> entries;
    file.reset();
    if (Load(&entries, error) != State::Read) return false;
    return WriteReplacing(wide_, FormatJournal(entries) + text, error);
  } else if (last != "\n") {
    added = "\r\n" + text;  // a line cut short stays a line of its own
  }
  if (SetFilePointer(file.get(), 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER || !WriteAll(file.get(), added)) {
    *error = "cannot write the repair journal " + path_ + ": " + ErrorText(GetLastError());
    return false;
  }
  return true;
}

RepairJournal::State RepairJournal::Load(std::vector<JournalEntry>* entries, std::string* error) {
  entries->clear();
  bool exists = false;
  std::string text;
  platform::UniqueFile file = Open(GENERIC_READ, &exists, &text, error);
  if (!exists) return State::Missing;
  if (!file) return State::Failed;
  if (text.empty()) return State::Read;
  const std::optional<ParsedJournal> journal = ParseJournal(text);
  if (!journal) {
    *error = path_ + " is not a repair journal; it was left as it is";
    return State::Failed;
  }
  *entries = Upgraded(*journal);
  return State::Read;
}

bool RepairJournal::Rewrite(const std::vector<JournalEntry>& entries, std::string* error) {
  return WriteReplacing(wide_, FormatJournal(entries), error);
}

bool RepairJournal::Remove(std::string* error) {
  bool exists = false;
  platform::UniqueFile file = Open(GENERIC_READ | DELETE, &exists, nullptr, error);
  if (!exists) return true;
  if (!file) return false;
  if (!RemoveByHandle(file.get())) {
    *error = "cannot remove the repair journal " + path_ + ": " + ErrorText(GetLastError());
    return false;
  }
  return true;
}

}  // namespace vexa::host
