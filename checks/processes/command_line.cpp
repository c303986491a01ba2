#include "checks/processes/command_line.h"

#include <windows.h>

#include <string>

#include "checks/processes/command_line_text.h"
#include "platform/ansi_code_page.h"

namespace vexa::checks {
namespace {

// The Windows folder with a trailing backslash ("C:\" keeps its own).
// Asked on every call rather than cached, so that checks of several engine
// objects on their own workers never race on a shared buffer.
bool WindowsFolder(std::string* folder) {
  char buffer[kMaxCommandPath] = {};
  const UINT length = GetWindowsDirectoryA(buffer, sizeof buffer);
  if (length == 0 || length >= sizeof buffer) return false;
  folder->assign(buffer, length);
  if (folder->size() > 3) folder->push_back('\\');
  return true;
}

bool IsDirectory(const char* path) {
  const DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool TryCandidate(const std::string& candidate, char* out) {
  char found[kMaxCommandPath] = {};
  char* filePart = nullptr;
  const DWORD length = SearchPathA(nullptr, candidate.c_str(), ".exe", sizeof found, found, &filePart);
  // The found path and its terminator must stay below 260 characters.
  if (length < 1 || length > kMaxCommandPath - 2) return false;
  if (IsDirectory(found)) return false;
  CopyMemory(out, found, length + 1);
  return true;
}

}  // namespace

bool SearchExecutable(const char* commandLine, char* out, unsigned long outSize) {
  if (outSize < kMaxCommandPath || commandLine == nullptr || out == nullptr) return false;
  for (const std::string& candidate : ExecutableCandidates(commandLine, platform::ActiveCodePage())) {
    if (TryCandidate(candidate, out)) return true;
  }
  return false;
}

bool ResolveCommandLine(const char* commandLine, char* out) {
  if (commandLine == nullptr || out == nullptr || commandLine[0] == '\0') return false;
  std::string windowsFolder;
  if (!WindowsFolder(&windowsFolder)) return false;
  out[0] = '\0';
  const text::CodePage& cp = platform::ActiveCodePage();
  const std::string line = RundllTarget(StripCommandPrefixes(commandLine, windowsFolder, cp), cp);
  return SearchExecutable(line.c_str(), out, kMaxCommandPath);
}

}  // namespace vexa::checks
