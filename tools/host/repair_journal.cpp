#include "tools/host/repair_journal.h"

#include <windows.h>
#include <shlobj.h>

#include "platform/unique_handle.h"
#include "tools/host/text_encoding.h"

namespace vexa::host {

namespace {

std::string DefaultJournalPath() {
  char folder[MAX_PATH] = {};
  std::string base;
  if (SHGetSpecialFolderPathA(nullptr, folder, CSIDL_APPDATA, TRUE)) {
    base = folder;
  } else {
    GetModuleFileNameA(nullptr, folder, MAX_PATH);
    base = folder;
    base.resize(base.find_last_of('\\') == std::string::npos ? 0 : base.find_last_of('\\'));
  }
  if (!base.empty() && base.back() == '\\') base.pop_back();
  base += "\\vexa";
  CreateDirectoryA(base.c_str(), nullptr);
  return base + "\\repair-journal.txt";
}

bool WriteAll(HANDLE file, const std::string& text) {
  DWORD written = 0;
  return WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
         written == text.size() && FlushFileBuffers(file);
}

}  // namespace

RepairJournal::RepairJournal(const std::string& file) : path_(file.empty() ? DefaultJournalPath() : file) {}

bool RepairJournal::Append(const std::string& text, std::string* error) const {
  platform::UniqueFile file(CreateFileA(path_.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    *error = "cannot open the repair journal " + AnsiToUtf8(path_) + ": " + ErrorText(GetLastError());
    return false;
  }
  const bool fresh = GetFileSize(file.get(), nullptr) == 0;
  SetFilePointer(file.get(), 0, nullptr, FILE_END);
  if (!WriteAll(file.get(), fresh ? FormatJournal({}) + text : text)) {
    *error = "cannot write the repair journal " + AnsiToUtf8(path_) + ": " + ErrorText(GetLastError());
    return false;
  }
  return true;
}

bool RepairJournal::Load(std::vector<JournalEntry>* entries, std::string* error) const {
  entries->clear();
  platform::UniqueFile file(CreateFileA(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return true;
    *error = "cannot open the repair journal " + AnsiToUtf8(path_) + ": " + ErrorText(code);
    return false;
  }
  std::string text(GetFileSize(file.get(), nullptr), '\0');
  DWORD read = 0;
  if (!text.empty() && (!ReadFile(file.get(), &text[0], static_cast<DWORD>(text.size()), &read, nullptr) ||
                        read != text.size())) {
    *error = "cannot read the repair journal " + AnsiToUtf8(path_) + ": " + ErrorText(GetLastError());
    return false;
  }
  *entries = ParseJournal(text);
  return true;
}

bool RepairJournal::Rewrite(const std::vector<JournalEntry>& entries, std::string* error) const {
  if (entries.empty()) {
    if (DeleteFileA(path_.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND) return true;
    *error = "cannot remove the repair journal " + AnsiToUtf8(path_) + ": " + ErrorText(GetLastError());
    return false;
  }
  const std::string fresh = path_ + ".new";
  {
    platform::UniqueFile file(CreateFileA(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file || !WriteAll(file.get(), FormatJournal(entries))) {
      *error = "cannot write " + AnsiToUtf8(fresh) + ": " + ErrorText(GetLastError());
      file.reset();
      DeleteFileA(fresh.c_str());
      return false;
    }
  }
  // Windows 9x has no MoveFileEx: there the old journal goes first.
  const bool replaced = MoveFileExA(fresh.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING) ||
                        (GetLastError() == ERROR_CALL_NOT_IMPLEMENTED && DeleteFileA(path_.c_str()) &&
                         MoveFileA(fresh.c_str(), path_.c_str()));
  if (!replaced) {
    *error = "cannot replace the repair journal " + AnsiToUtf8(path_) + ": " + ErrorText(GetLastError());
    DeleteFileA(fresh.c_str());
    return false;
  }
  return true;
}

}  // namespace vexa::host
