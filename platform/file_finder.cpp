/*
 * Lists a folder one entry ahead of the caller: FindFile fetches the first match into next_, and
 * FindNextFile swaps it into found_ before asking the platform for another. Names, times and
 * attributes are read from found_, so they have nothing to give until the first FindNextFile. Full
 * paths join root_, cut from the pattern's full path, with the current name. Close drops the
 * search and both entries but leaves root_ to be replaced by the next FindFile.
 */
#include "platform/file_finder.h"

#include <cstring>
#include <new>
#include <utility>

#include "platform/ansi_code_page.h"
#include "platform/finder_text.h"

namespace vexa::platform {

namespace {

constexpr std::int64_t kFileTimeOf1970 = 116444736000000000LL;  // 100 ns units since 1601
constexpr std::int64_t kFileTimeUnitsPerSecond = 10000000;

// The high half is widened before the shift; shifting it by 32 as a DWORD would be undefined.
std::int64_t FileTimeValue(const FILETIME& time) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

// Allocation failure is reported through null and the last error, not an exception, so callers can
// simply return false.
std::unique_ptr<WIN32_FIND_DATAA> NewEntry() {
  std::unique_ptr<WIN32_FIND_DATAA> entry(new (std::nothrow) WIN32_FIND_DATAA());
  if (!entry) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return entry;
}

}  // namespace

// A derived part is already destroyed here, so the virtual CloseContext called through Close
// resolves to this class's own version.
CFileFinder::~CFileFinder() { Close(); }

void CFileFinder::Close() {
  found_.reset();
  next_.reset();
  if (search_) CloseContext();
}

void CFileFinder::CloseContext() { search_.reset(); }

bool CFileFinder::FindFile(const char* pattern) {
  Close();
  root_.clear();
  if (!pattern) pattern = "*.*";
  const std::size_t length = std::strlen(pattern);
  // With its terminator, a pattern of 259 characters exactly fills the 260 bytes of cFileName.
  if (length >= MAX_PATH) {
    SetLastError(ERROR_BAD_ARGUMENTS);
    return false;
  }
  next_ = NewEntry();
  if (!next_) return false;
  std::memcpy(next_->cFileName, pattern, length + 1);
  search_.reset(FindFirstFileA(pattern, next_.get()));
  if (!search_) {
    // Kept across Close, whose handle and memory releases may overwrite the last error.
    const DWORD error = GetLastError();
    Close();
    SetLastError(error);
    return false;
  }
  char fullPath[MAX_PATH];
  char* namePart = nullptr;
  const DWORD fullLength = GetFullPathNameA(pattern, MAX_PATH, fullPath, &namePart);
  // A result of MAX_PATH or more is the size the path would need, and fullPath then holds no
  // usable text.
  if (fullLength == 0 || fullLength >= MAX_PATH) {
    Close();
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  // "C:\data\*.txt" leaves "C:\data", and "C:\*.*" leaves "C:"; GetFilePath puts the separator
  // back.
  root_ = std::string(text::FolderOfPattern(fullPath, ActiveCodePage()));
  return true;
}

bool CFileFinder::FindNextFile() {
  // No search, or the fetch ahead already found the end: nothing to step to.
  if (!search_ || !next_) return false;
  // Allocated on the first step only; later steps reuse the two buffers by swapping. If memory
  // runs out, next_ is untouched and the same entry can still be stepped to.
  if (!found_) {
    found_ = NewEntry();
    if (!found_) return false;
  }
  std::swap(found_, next_);
  if (::FindNextFileA(search_.get(), next_.get())) return true;
  // The entry just made current was the last; a further call must not bring
  // back the stale one.
  const DWORD error = GetLastError();
  // The error is restored after the release so that the caller can tell ERROR_NO_MORE_FILES from a
  // real failure.
  next_.reset();
  SetLastError(error);
  return false;
}

std::string CFileFinder::GetFileName() const { return found_ ? std::string(found_->cFileName) : std::string(); }

std::string CFileFinder::GetFilePath() const {
  return text::JoinFolderAndName(root_, separator_, GetFileName(), ActiveCodePage());
}

std::string CFileFinder::GetFileTitle() const {
  const std::string name = GetFileName();
  return std::string(text::NameTitle(name, ActiveCodePage()));
}

std::string CFileFinder::GetFileURL() const { return "file://" + GetFilePath(); }

std::string CFileFinder::GetRoot() const { return root_; }

bool CFileFinder::MatchesMask(DWORD mask) const { return found_ && (found_->dwFileAttributes & mask) != 0; }

bool CFileFinder::IsDots() const {
  // IsDirectory is false without a current entry, which keeps the name comparisons from
  // dereferencing a null found_.
  return IsDirectory() && (std::strcmp(found_->cFileName, ".") == 0 || std::strcmp(found_->cFileName, "..") == 0);
}

bool CFileFinder::FileTime(const FILETIME WIN32_FIND_DATAA::*field, FILETIME* time) const {
  if (!found_ || !time) return false;
  *time = (*found_).*field;
  return true;
}

// The conversions only prove the time valid and supply the year; the count comes from the file
// time. A time 10000000 units past kFileTimeOf1970 gives 1, and dates from 1900 to 1969 give
// negative seconds.
bool CFileFinder::CalendarTime(const FILETIME WIN32_FIND_DATAA::*field, std::int64_t* seconds) const {
  if (!found_ || !seconds) return false;
  const FILETIME& time = (*found_).*field;
  FILETIME local;
  SYSTEMTIME calendar;
  if (!FileTimeToLocalFileTime(&time, &local) || !FileTimeToSystemTime(&local, &calendar)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // The local calendar time read back as local time is the file time's own
  // moment; counting from the file time itself avoids the C runtime's
  // 64-bit time functions, which older systems lack.
  *seconds = calendar.wYear < 1900 ? 0 : (FileTimeValue(time) - kFileTimeOf1970) / kFileTimeUnitsPerSecond;
  return true;
}

bool CFileFinder::GetLastWriteTime(std::int64_t* seconds) const {
  return CalendarTime(&WIN32_FIND_DATAA::ftLastWriteTime, seconds);
}
bool CFileFinder::GetLastWriteTime(FILETIME* time) const { return FileTime(&WIN32_FIND_DATAA::ftLastWriteTime, time); }
bool CFileFinder::GetLastAccessTime(std::int64_t* seconds) const {
  return CalendarTime(&WIN32_FIND_DATAA::ftLastAccessTime, seconds);
}
bool CFileFinder::GetLastAccessTime(FILETIME* time) const {
  return FileTime(&WIN32_FIND_DATAA::ftLastAccessTime, time);
}
bool CFileFinder::GetCreationTime(std::int64_t* seconds) const {
  return CalendarTime(&WIN32_FIND_DATAA::ftCreationTime, seconds);
}
bool CFileFinder::GetCreationTime(FILETIME* time) const { return FileTime(&WIN32_FIND_DATAA::ftCreationTime, time); }

}  // namespace vexa::platform
