/*
 * Tells whether an ANSI path counts as a system program, and which Image File Execution Options
 * subkeys have a Debugger value that starts it. Both answers compare paths as text, ignoring case,
 * and never open the file. DebuggerKeysNaming passes each value through ProgramOf first, so the
 * program is compared and not the raw value.
 */
#include "tools/host/heuristic_targets.h"

#include <windows.h>
#include <shellapi.h>

#include <cstring>

#include "checks/heuristics/debugger_rules.h"
#include "checks/processes/known_programs.h"
#include "platform/ansi_code_page.h"
#include "platform/mbcs_text.h"
#include "platform/unique_handle.h"

namespace vexa::host {

namespace {

constexpr char kImageFileExecutionOptions[] =
    "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options";

std::string FolderOf(const std::string& path) {
  // In a double-byte code page the second byte of a character can equal a backslash, so a plain
  // byte search could split a character.
  const std::size_t slash = text::FindLastChar(path, '\\', platform::ActiveCodePage());
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string Trimmed(std::string folder) {
  while (!folder.empty() && folder.back() == '\\') folder.pop_back();
  return folder;
}

bool SameText(const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) == 0; }

// The program a Debugger value starts, as the check places it.
std::string ProgramOf(const std::string& value) {
  const std::string program = checks::heuristics::SuspectDebuggerProgram(value, platform::ActiveCodePage());
  if (program.empty() || program.size() >= MAX_PATH || !checks::heuristics::NeedsProgramLookup(program))
    return program;
  char found[MAX_PATH] = "";
  const auto lookup = reinterpret_cast<INT_PTR>(FindExecutableA(program.c_str(), nullptr, found));
  // FindExecutableA reports success by a value above 32; otherwise the program stays as the value
  // gave it.
  return lookup > 32 && found[0] ? std::string(found) : program;
}

}  // namespace

bool IsSystemProgram(const std::string& path) {
  char windows[MAX_PATH] = "", system[MAX_PATH] = "";
  GetWindowsDirectoryA(windows, MAX_PATH);
  GetSystemDirectoryA(system, MAX_PATH);
  const std::string folder = Trimmed(FolderOf(path));
  // Only the folder directly holding the file counts: C:\Windows\a.exe matches C:\Windows, while
  // C:\Windows\Temp\a.exe goes on to the name test.
  if (SameText(folder, Trimmed(windows)) || SameText(folder, Trimmed(system))) return true;
  const std::size_t slash = text::FindLastChar(path, '\\', platform::ActiveCodePage());
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return checks::IsKnownProgramName(name, platform::ActiveCodePage());
}

std::vector<std::string> DebuggerKeysNaming(const std::string& path) {
  std::vector<std::string> keys;
  platform::UniqueRegKey options;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kImageFileExecutionOptions, 0, KEY_READ, options.put()) != ERROR_SUCCESS)
    return keys;
  char name[256];
  for (DWORD i = 0;; ++i) {
    // RegEnumKeyExA overwrites the length with that of the name it found, so the full buffer size
    // is set again each round.
    DWORD length = sizeof name;
    if (RegEnumKeyExA(options.get(), i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    platform::UniqueRegKey entry;
    if (RegOpenKeyExA(options.get(), name, 0, KEY_READ, entry.put()) != ERROR_SUCCESS) continue;
    DWORD type = 0, size = 0;
    // Without a buffer this asks only for type and size; a subkey lacking a non-empty string value
    // is passed over.
    if (RegQueryValueExA(entry.get(), kDebuggerValueName, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ) || size == 0)
      continue;
    std::string value(size, '\0');
    if (RegQueryValueExA(entry.get(), kDebuggerValueName, nullptr, &type, reinterpret_cast<BYTE*>(&value[0]),
                         &size) != ERROR_SUCCESS)
      continue;
    // The stored size usually counts the ending null: "a.exe" comes back as 6 bytes and is cut to
    // 5, or the comparison input would carry the null.
    value.resize(std::strlen(value.c_str()));
    if (SameText(ProgramOf(value), path)) keys.push_back(std::string(kImageFileExecutionOptions) + "\\" + name);
  }
  return keys;
}

}  // namespace vexa::host
