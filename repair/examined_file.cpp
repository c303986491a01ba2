#include "repair/examined_file.h"

#include "platform/link_check.h"
#include "platform/spelled_path.h"
#include "platform/unique_handle.h"
#include "repair/handle_file_ops.h"
#include "repair/restart_schedule.h"

namespace vexa::repair {

namespace {

using platform::FileIdentity;
using platform::UniqueFile;

constexpr wchar_t kQuarantineSuffix[] = L".malicious";
constexpr DWORD kLookAccess = FILE_READ_ATTRIBUTES | SYNCHRONIZE;
constexpr DWORD kActAccess = DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | SYNCHRONIZE;
// No delete sharing while the repair holds the file: nobody renames or
// deletes it through the platform meanwhile.
constexpr DWORD kActShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr DWORD kLookShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The entry itself, not what a link of it leads to (where the platform
// has links that it does not follow for this flag); folders open too, so
// that a folder is recognised and refused.
constexpr DWORD kOpenEntry = FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS;

FileActionOutcome Done() { return {S_OK, ERROR_SUCCESS}; }
FileActionOutcome Failed(DWORD reason) { return {E_FAIL, reason != ERROR_SUCCESS ? reason : ERROR_GEN_FAILURE}; }

UniqueFile OpenEntry(const std::wstring& path, DWORD access, DWORD share) {
  return UniqueFile(CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING, kOpenEntry, nullptr));
}

std::size_t LastSlash(const std::wstring& path) {
  const std::size_t slash = path.rfind(L'\\');
  return slash == std::wstring::npos ? 0 : slash + 1;
}
std::wstring FolderOf(const std::wstring& path) { return path.substr(0, LastSlash(path)); }
std::wstring NameOf(const std::wstring& path) { return path.substr(LastSlash(path)); }

bool IsInUse(DWORD error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION; }

// True when something answers to the path; false only when nothing does.
bool Exists(const std::wstring& path) {
  if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  const DWORD error = GetLastError();
  return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

// The open file is a plain file, reached as the entry `path` itself (no
// symbolic or hard link, no other reparse point: platform/link_check.h
// tells them apart under Wine too) and, when `expected` is known, the
// very file expected.
DWORD CheckEntry(HANDLE file, const std::wstring& path, const FileIdentity& expected) {
  BY_HANDLE_FILE_INFORMATION info = {};
  if (!GetFileInformationByHandle(file, &info)) return GetLastError();
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return ERROR_DIRECTORY;
  if (platform::ReachedThroughLink(file, path)) return kReachedThroughLink;
  if (expected.known && !expected.SameFile(platform::IdentityOf(file))) return kNotTheExaminedFile;
  return ERROR_SUCCESS;
}

// A name in the file's own folder that no other repair uses, and that is
// hard to guess ahead of the rename.
std::wstring PrivateName(const std::wstring& path) {
  static LONG counter = 0;
  LARGE_INTEGER now = {};
  QueryPerformanceCounter(&now);
  wchar_t name[64];
  wsprintfW(name, L"vexa-repair-%lx-%lx-%lx.tmp", GetCurrentProcessId(),
            static_cast<unsigned long>(InterlockedIncrement(&counter)), static_cast<unsigned long>(now.LowPart));
  return FolderOf(path) + name;
}

// The file the repair holds goes back to its name and attributes.
void PutBack(HANDLE file, const std::wstring& path, DWORD attributes) {
  RenameOpenFile(file, path);
  SetOpenFileAttributes(file, attributes);
}

// A file in use now: scheduled when the entry is still the examined file.
FileActionOutcome ScheduleInUse(const std::wstring& path, const std::wstring& target, bool rename,
                                const FileIdentity& examined, DWORD inUse) {
  const UniqueFile look = OpenEntry(path, kLookAccess, kLookShare);
  if (!look) return Failed(GetLastError());
  const DWORD error = CheckEntry(look.get(), path, examined);
  if (error != ERROR_SUCCESS) return Failed(error);
  // By the folder's own path, not through a link among the folders that
  // could lead elsewhere by the time of the restart.
  std::wstring source = path, newName = target;
  std::wstring reached;
  // A verbatim path stays one: as a plain path a reserved name ("aux.com")
  // names the device, and the restart would act on that.
  const bool verbatim = path.compare(0, 4, L"\\\\?\\") == 0;
  if ((verbatim ? platform::FinalPathOf(look.get(), &reached) : OpenFilePath(look.get(), &reached)) &&
      !reached.empty()) {
    source = FolderOf(reached) + NameOf(path);
    if (rename) newName = source + kQuarantineSuffix;
  }
  DWORD scheduleError = ERROR_SUCCESS;
  if (!ScheduleAtRestart(source, rename ? &newName : nullptr, &scheduleError)) return Failed(scheduleError);
  return {S_FALSE, inUse};
}

// After a delete that the platform took: gone, or the file went back.
FileActionOutcome DeletedOrPutBack(const std::wstring& hidden, const std::wstring& path,
                                   const FileIdentity& identity, DWORD attributes) {
  if (!Exists(hidden)) return Done();
  // The file system kept it (an immutable file does that under Wine while
  // the platform reports success): it gets its name back.
  const UniqueFile again = OpenEntry(hidden, kActAccess, kActShare);
  if (again && identity.SameFile(platform::IdentityOf(again.get()))) PutBack(again.get(), path, attributes);
  return Failed(kOutcomeNotOnDisk);
}

}  // namespace

FileActionOutcome ActOnExaminedFile(const std::wstring& path, bool rename, const FileIdentity& examined) {
  std::wstring real;
  DWORD error = platform::SpelledPath(path, &real);
  if (error != ERROR_SUCCESS) return Failed(error);
  const std::wstring target = rename ? real + kQuarantineSuffix : std::wstring();
  // Never over an earlier quarantined copy, now or at a restart.
  if (rename && Exists(target)) return Failed(ERROR_ALREADY_EXISTS);

  UniqueFile file = OpenEntry(real, kActAccess, kActShare);
  if (!file) {
    error = GetLastError();
    return IsInUse(error) ? ScheduleInUse(real, target, rename, examined, error) : Failed(error);
  }
  if ((error = CheckEntry(file.get(), real, examined)) != ERROR_SUCCESS) return Failed(error);
  const FileIdentity identity = platform::IdentityOf(file.get());
  // Read through the handle checked, not by the name: what is put back on
  // failure is that file's own attributes.
  BY_HANDLE_FILE_INFORMATION info = {};
  const DWORD attributes =
      GetFileInformationByHandle(file.get(), &info) ? info.dwFileAttributes : FILE_ATTRIBUTE_NORMAL;
  // A read-only file goes too.
  SetOpenFileAttributes(file.get(), 0);

  // What the private name holds must be the file checked: had the entry
  // been swapped for a link meanwhile, the rename moved the link.
  const std::wstring hidden = PrivateName(real);
  if ((error = RenameOpenFile(file.get(), hidden)) != ERROR_SUCCESS) {
    SetOpenFileAttributes(file.get(), attributes);
    return Failed(error);
  }
  {
    const UniqueFile look = OpenEntry(hidden, kLookAccess, kLookShare);
    error = look ? CheckEntry(look.get(), hidden, identity) : GetLastError();
  }
  // Not the file checked: whatever is there stays under the private name.
  // Under Wine a handle's later operations act on what its new name leads
  // to, so renaming a link there back would move the file it points to.
  if (error != ERROR_SUCCESS) return Failed(kNotTheExaminedFile);

  if (!rename) {
    if ((error = DeleteOpenFile(file.get())) != ERROR_SUCCESS) {
      PutBack(file.get(), real, attributes);
      return Failed(error);
    }
    file.reset();
    return DeletedOrPutBack(hidden, real, identity, attributes);
  }
  if ((error = RenameOpenFile(file.get(), target)) != ERROR_SUCCESS) {
    PutBack(file.get(), real, attributes);
    return Failed(error);
  }
  file.reset();
  const UniqueFile renamed = OpenEntry(target, kLookAccess, kLookShare);
  const bool there = renamed && identity.SameFile(platform::IdentityOf(renamed.get()));
  if (!there || Exists(hidden) || Exists(real)) return Failed(kOutcomeNotOnDisk);
  return Done();
}

}  // namespace vexa::repair
