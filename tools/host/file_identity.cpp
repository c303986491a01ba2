/*
 * Tells which file a handle, a path or a folder entry stands for, as a volume plus a 64-bit file
 * id, so that different spellings of one file compare equal. The path functions open the file
 * without following a reparse point and leave the rest to IdentityOfHandle, while FindListed takes
 * the id from the folder's listing without opening the entry. IsLink works on paths instead: it
 * compares where the system says the opened file lies with where its folder lies, and remembers
 * the last folder between calls.
 */
#include "tools/host/file_identity.h"

#include <winternl.h>

#include <vector>

#include "platform/file_identity.h"
#include "platform/link_check.h"
#include "platform/native_path.h"
#include "platform/unique_handle.h"
#include "tools/host/windows_name.h"

extern "C" NTSTATUS NTAPI NtQueryDirectoryFile(HANDLE file, HANDLE event, PIO_APC_ROUTINE apc, PVOID apc_context,
                                               PIO_STATUS_BLOCK io, PVOID buffer, ULONG length,
                                               FILE_INFORMATION_CLASS info_class, BOOLEAN single_entry,
                                               PUNICODE_STRING mask, BOOLEAN restart);

namespace vexa::host {

namespace {

// Access 0: no share mode of another program stands in the way.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Backup semantics let CreateFile open a folder; the other flag opens a reparse point itself, not
// its target.
constexpr DWORD kNoFollow = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;

constexpr NTSTATUS kNoMoreFiles = static_cast<NTSTATUS>(0x80000006);

}  // namespace

std::optional<FileIdentity> IdentityOfHandle(HANDLE file) {
  const platform::FileIdentity identity = platform::IdentityOf(file);
  if (!identity.known) return std::nullopt;
  // The high half is widened before the shift: high 1 and low 2 give 0x100000002, the form in
  // which FindListed reads an entry's FileId.
  return FileIdentity{identity.volume, (static_cast<std::uint64_t>(identity.indexHigh) << 32) | identity.indexLow};
}

std::optional<FileIdentity> IdentityOfPath(const std::wstring& path) {
  const platform::UniqueFile file(CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, kNoFollow, nullptr));
  if (!file) return std::nullopt;
  return IdentityOfHandle(file.get());
}

// CreateFileA converts the path through the code page, so the identity is that of the file the
// ANSI form really reaches.
std::optional<FileIdentity> IdentityOfAnsiPath(const std::string& path) {
  const platform::UniqueFile file(CreateFileA(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, kNoFollow, nullptr));
  if (!file) return std::nullopt;
  return IdentityOfHandle(file.get());
}

// An empty result may mean no such entry, a failed listing or two entries of the name. Only the
// last sets `twins`, which may be null and is not reset here, so the caller must start it at
// false.
std::optional<ListedFile> FindListed(const std::wstring& folder, const std::wstring& name, bool* twins) {
  const platform::UniqueFile handle(
      CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY, kShareAll, nullptr, OPEN_EXISTING, kNoFollow, nullptr));
  // A UNICODE_STRING counts bytes in 16 bits: 0x7FFF units make 65534 bytes, one more unit would
  // wrap to 0.
  if (!handle || name.size() > 0x7FFF) return std::nullopt;
  const std::optional<FileIdentity> of_folder = IdentityOfHandle(handle.get());
  if (!of_folder) return std::nullopt;
  // The name as the mask: the entries it matches (wildcards in it match
  // more) are few, and only the one of exactly that name counts.
  std::wstring mask_text = name;
  UNICODE_STRING mask;
  mask.Buffer = mask_text.data();
  mask.Length = mask.MaximumLength = static_cast<USHORT>(mask_text.size() * sizeof(wchar_t));
  std::vector<LONGLONG> buffer(8192);  // 64 KiB, aligned for the entries
  // Two entries of one name (Linux names that are not UTF-8 and read alike
  // as U+FFFD) cannot be told apart by it: neither is found.
  std::optional<ListedFile> found;
  // The first call sets the mask and starts the listing; later calls continue it on the same
  // handle until the entries run out, since a twin may come in a later block.
  for (BOOLEAN restart = TRUE;; restart = FALSE) {
    IO_STATUS_BLOCK io{};
    const NTSTATUS status =
        NtQueryDirectoryFile(handle.get(), nullptr, nullptr, nullptr, &io, buffer.data(),
                             static_cast<ULONG>(buffer.size() * sizeof(LONGLONG)),
                             static_cast<FILE_INFORMATION_CLASS>(FileIdBothDirectoryInformation), FALSE,
                             restart ? &mask : nullptr, restart);
    // This status is negative as well, so it must be tested before the general failure check, or a
    // found entry would be lost.
    if (status == kNoMoreFiles) return found;
    if (status < 0 || io.Information == 0) return std::nullopt;
    const char* at = reinterpret_cast<const char*>(buffer.data());
    for (;;) {
      const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFORMATION*>(at);
      if (std::wstring_view(entry->FileName, entry->FileNameLength / sizeof(wchar_t)) == name) {
        if (found) {
          if (twins) *twins = true;
          return std::nullopt;
        }
        // Entries carry no volume, so the folder's own is used.
        found = ListedFile{{of_folder->volume, static_cast<std::uint64_t>(entry->FileId.QuadPart)},
                           static_cast<std::uint32_t>(entry->FileAttributes),
                           std::wstring(entry->ShortName, entry->ShortNameLength / sizeof(wchar_t))};
      }
      if (entry->NextEntryOffset == 0) break;
      at += entry->NextEntryOffset;
    }
  }
}

std::wstring FinalPathOf(const std::wstring& path) {
  const platform::UniqueFile file(CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, kNoFollow, nullptr));
  std::wstring final_path;
  if (!file || !platform::FinalPathOf(file.get(), &final_path)) return {};
  return platform::WithoutVerbatimPrefix(final_path);
}

namespace {

std::u16string Units(std::wstring_view text) { return std::u16string(text.begin(), text.end()); }

// The result points into `path`, which must outlive it.
std::wstring_view NameOf(std::wstring_view path) {
  const std::size_t cut = path.find_last_of(L'\\');
  return cut == std::wstring_view::npos ? path : path.substr(cut + 1);
}

// A folder's path without its separator at the end (`Z:\` stays `Z:`).
std::wstring_view FolderOf(std::wstring_view path) {
  const std::size_t cut = path.find_last_of(L'\\');
  return cut == std::wstring_view::npos ? std::wstring_view() : path.substr(0, cut);
}

}  // namespace

// False also covers a path that cannot be opened or resolved. The folder cache changes during the
// call, so threads must not share one object without a lock.
bool LinkCheck::IsLink(const std::wstring& path) {
  const std::size_t cut = path.find_last_of(L'\\');
  if (cut == std::wstring::npos) return false;
  const std::wstring opened = FinalPathOf(path);
  if (opened.empty()) return false;
  const std::wstring folder = path.substr(0, cut + 1);
  if (folder != folder_) {
    folder_ = folder;
    resolved_folder_ = FinalPathOf(folder);
    while (!resolved_folder_.empty() && resolved_folder_.back() == L'\\') resolved_folder_.pop_back();
  }
  if (resolved_folder_.empty()) return false;
  if (!SameReportedPath(Units(FolderOf(opened)), Units(resolved_folder_))) return true;
  // Same folder, other name: either a link to a sibling or a short name. `LONGNA~1.TXT` opened as
  // `longname.txt` expands to that name and is no link; `b.txt` opened as `c.txt` stays `b.txt`
  // and is one.
  if (SameReportedPath(Units(NameOf(opened)), Units(NameOf(path)))) return false;
  // A short name in the path: its long form is the name.
  std::wstring long_path(MAX_PATH, L'\0');
  for (;;) {
    // On success the count leaves out the final zero; when the buffer is too small it is the size
    // needed, zero included. A path of 300 units first returns 301, then 300 once resized.
    const DWORD n = GetLongPathNameW(path.c_str(), long_path.data(), static_cast<DWORD>(long_path.size()));
    if (n == 0) return false;
    if (n < long_path.size()) return !SameReportedPath(Units(NameOf(opened)), Units(NameOf(long_path.substr(0, n))));
    long_path.resize(n);
  }
}

}  // namespace vexa::host
