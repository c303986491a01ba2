/*
 * Fills in the system's rename and disposition structures and applies them to an open handle.
 */
#include "tools/host/file_by_handle.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/native_path.h"

namespace vexa::host {

DWORD RenameByHandle(HANDLE file, const std::wstring& newPath, bool replace) {
  const std::wstring native = platform::NativePath(newPath);
  const std::size_t nameBytes = native.size() * sizeof(wchar_t);
  // FILE_RENAME_INFO ends in a name of variable length, hence the byte buffer. A name of 10 units
  // takes 20 bytes plus 2 for the zero that ends it; FileNameLength counts only the 20.
  std::vector<unsigned char> buffer(offsetof(FILE_RENAME_INFO, FileName) + nameBytes + sizeof(wchar_t), 0);
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = replace ? TRUE : FALSE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(nameBytes);
  std::memcpy(info->FileName, native.c_str(), nameBytes);
  return SetFileInformationByHandle(file, FileRenameInfo, info, static_cast<DWORD>(buffer.size()))
             ? ERROR_SUCCESS
             : GetLastError();
}

// This marks the file for deletion; the handle still has to be closed.
bool RemoveByHandle(HANDLE file) {
  FILE_DISPOSITION_INFO disposition = {TRUE};
  return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

}  // namespace vexa::host
