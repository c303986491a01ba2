// Which file a path opens, so that a path other than the one the walk found
// (a short path, a verbatim path) is handed to the engine only once it is
// proven to open that same file: the volume's serial number and the file's
// index, of a handle opened without following a reparse point.
//
// Under Wine a Linux symbolic link to a file carries no reparse attribute
// (only a link to a folder does), and opening it follows it; the path the
// handle really opened (GetFinalPathNameByHandleW, the resolved Linux path
// in Windows form) shows it.
#ifndef VEXA_TOOLS_HOST_FILE_IDENTITY_H
#define VEXA_TOOLS_HOST_FILE_IDENTITY_H

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

namespace vexa::host {

struct FileIdentity {
  std::uint32_t volume = 0;
  std::uint64_t index = 0;
  bool operator==(const FileIdentity& o) const { return volume == o.volume && index == o.index; }
  bool operator!=(const FileIdentity& o) const { return !(*this == o); }
};

std::optional<FileIdentity> IdentityOfHandle(HANDLE file);
// Of the file (or folder) the path opens; nullopt when it opens none.
std::optional<FileIdentity> IdentityOfPath(const std::wstring& path);
std::optional<FileIdentity> IdentityOfAnsiPath(const std::string& path);

// The entry named exactly `name` in the listing of `folder`, found without
// opening it by a path: for a name no path can carry as it is. None when
// two entries have that name (names not UTF-8 under Wine read alike), and
// then `twins` (when given) is set.
struct ListedFile {
  FileIdentity identity;
  std::uint32_t attributes = 0;
  std::wstring short_name;  // empty when the system gave none
};
std::optional<ListedFile> FindListed(const std::wstring& folder, const std::wstring& name, bool* twins = nullptr);

// The path a handle opened by `path` really names, without a verbatim
// prefix; empty when it opens nothing or the system does not say.
std::wstring FinalPathOf(const std::wstring& path);

// Whether the file a path opens is reached through a symbolic link, for the
// scan: the path its handle really opened is not in the folder the path
// names (resolved the same way, so a drive that maps into another one, as C:
// into Z: under Wine, counts for nothing), or has another name there than
// the path's (or its long form). When the system does not say, it is no
// link and the file is scanned; a hard link is a file. (A repair refuses
// both, and whatever it cannot tell: platform/link_check.h.) The last
// folder's resolved path is kept, as consecutive paths share their folders.
class LinkCheck {
 public:
  bool IsLink(const std::wstring& path);

 private:
  std::wstring folder_;
  std::wstring resolved_folder_;
};

}  // namespace vexa::host

#endif
