// CFileFinder: a folder listing that always holds the current entry and the
// one fetched after it, and knows the folder its pattern names, so the
// current entry's full path, title and times can be asked for.
//
// A listing runs:
//   if (finder.FindFile(pattern)) {
//     bool more;
//     do { more = finder.FindNextFile(); ...handle the current entry... } while (more);
//   }
// The last entry is handled after the FindNextFile that answered false.
#ifndef VEXA_PLATFORM_FILE_FINDER_H
#define VEXA_PLATFORM_FILE_FINDER_H

// <windows.h> renames FindNextFile and <commdlg.h> GetFileTitle (to their
// ...A forms): both are included here so that every user of this class sees
// the same names.
#include <windows.h>
#include <commdlg.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/unique_handle.h"

namespace vexa::platform {

class CFileFinder {
 public:
  CFileFinder() = default;
  virtual ~CFileFinder();
  CFileFinder(const CFileFinder&) = delete;
  CFileFinder& operator=(const CFileFinder&) = delete;

  // The current entry; empty without one.
  virtual std::string GetFileName() const;
  // Root, separator (none when the root ends in one) and file name.
  virtual std::string GetFilePath() const;
  // The file name without its extension.
  virtual std::string GetFileTitle() const;
  virtual std::string GetFileURL() const;  // "file://" and the full path
  // The folder of the pattern's full path, without a trailing separator.
  virtual std::string GetRoot() const;

  // Calendar times: seconds since 1970 of the moment the file time names,
  // 0 for a local date before the year 1900. False without a current
  // entry, or (last error ERROR_INVALID_PARAMETER) when the time cannot be
  // converted.
  virtual bool GetLastWriteTime(std::int64_t* seconds) const;
  // File times: false without a current entry or without an output.
  virtual bool GetLastWriteTime(FILETIME* time) const;
  virtual bool GetLastAccessTime(std::int64_t* seconds) const;
  virtual bool GetLastAccessTime(FILETIME* time) const;
  virtual bool GetCreationTime(std::int64_t* seconds) const;
  virtual bool GetCreationTime(FILETIME* time) const;

  // True when the current entry has any attribute bit of the mask.
  virtual bool MatchesMask(DWORD mask) const;
  // True for a directory named "." or "..".
  virtual bool IsDots() const;

  // Starts a listing (null: "*.*"). False with the last error set: the
  // platform's reason, ERROR_BAD_ARGUMENTS for a pattern of 260 characters
  // or more, ERROR_INVALID_NAME when the pattern has no full path.
  virtual bool FindFile(const char* pattern = nullptr);
  // Makes the entry fetched ahead the current one and fetches the next;
  // false when there was none to fetch (the current entry stays).
  virtual bool FindNextFile();
  virtual void CloseContext();

  bool IsDirectory() const { return MatchesMask(FILE_ATTRIBUTE_DIRECTORY); }
  // Ends the listing and forgets both entries.
  void Close();

 private:
  bool CalendarTime(const FILETIME WIN32_FIND_DATAA::*field, std::int64_t* seconds) const;
  bool FileTime(const FILETIME WIN32_FIND_DATAA::*field, FILETIME* time) const;

  std::unique_ptr<WIN32_FIND_DATAA> found_;
  std::unique_ptr<WIN32_FIND_DATAA> next_;
  UniqueFind search_;
  std::string root_;
  char separator_ = '\\';
};

}  // namespace vexa::platform

#endif
