/*
 * Answers whether undo may write a registry value, remove a key, write an INI entry or rename a
 * file back. Each public function holds its arguments against the fixed lists below or against a
 * strict path shape, and whatever matches nothing is refused. Nothing here touches the registry or
 * the disk, so a yes does not say that the target exists. Names compare without regard to ASCII
 * case, but a rename's path and target are compared byte for byte.
 */
#include "tools/host/undo_records_scope.h"

#include <cstddef>

namespace vexa::host {

namespace {

constexpr std::string_view kRunKeys[] = {
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run",
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Runservices",
};
// The leading backslash makes the match begin at a key boundary, so a last key part that merely
// ends in these letters does not count.
constexpr std::string_view kBackupSubkey = "\\kestoTRQua";
constexpr std::string_view kAssociationClasses[] = {"chm.file", "scrfile", "exefile", "comfile", "batfile",
                                                    "piffile",  "txtfile", "htafile", "regfile", "hlpfile"};
constexpr std::string_view kOpenCommand = "\\shell\\open\\command";
// The closing backslash keeps the parent key itself, and a sibling whose name only begins the same
// way, from matching as a prefix.
constexpr std::string_view kImageFileExecutionOptions =
    "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options\\";

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Registry and file names compare without regard to letter case; only ASCII
// letters fold, so two different non-ASCII names never compare equal.
bool Same(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

bool StartsWith(std::string_view text, std::string_view head) {
  return text.size() >= head.size() && Same(text.substr(0, head.size()), head);
}

bool IsRunKey(long root, std::string_view key) {
  if (Same(key, kRunKeys[0])) return root == kRootLocalMachine || root == kRootCurrentUser;
  // The second key counts under HKEY_LOCAL_MACHINE only; the first one is also taken under
  // HKEY_CURRENT_USER.
  return Same(key, kRunKeys[1]) && root == kRootLocalMachine;
}

bool IsBackupKey(long root, std::string_view key) {
  // The size test must come first: the subtraction is unsigned, and for a shorter key it would
  // wrap and make substr throw.
  return key.size() > kBackupSubkey.size() && Same(key.substr(key.size() - kBackupSubkey.size()), kBackupSubkey) &&
         IsRunKey(root, key.substr(0, key.size() - kBackupSubkey.size()));
}

bool IsAssociationCommand(std::string_view key) {
  for (const std::string_view type : kAssociationClasses)
    if (key.size() == type.size() + kOpenCommand.size() && StartsWith(key, type) &&
        Same(key.substr(type.size()), kOpenCommand))
      return true;
  return false;
}

// "<class>", "<class>\shell", "<class>\shell\open" or the command key.
bool IsAssociationKeyPart(std::string_view key) {
  for (const std::string_view type : kAssociationClasses) {
    if (!StartsWith(key, type)) continue;
    const std::string_view rest = key.substr(type.size());
    // The rest must stop where a part of the command path stops. "exefile\shell" leaves "\shell",
    // 6 characters, and kOpenCommand[6] is a backslash, so it passes; "exefile\she" leaves 4
    // characters and kOpenCommand[4] is 'l', so it does not. The equal-size case is tested before
    // the index, which would otherwise run past the end.
    if (rest.empty() || (rest.size() <= kOpenCommand.size() && StartsWith(kOpenCommand, rest) &&
                         (rest.size() == kOpenCommand.size() || kOpenCommand[rest.size()] == '\\')))
      return true;
  }
  return false;
}

bool IsDebuggerEntry(long root, std::string_view key) {
  if (root != kRootLocalMachine || !StartsWith(key, kImageFileExecutionOptions)) return false;
  const std::string_view program = key.substr(kImageFileExecutionOptions.size());
  // Exactly one key part may follow the prefix: "...\app.exe" passes, "...\app.exe\sub" and an
  // empty name do not.
  return !program.empty() && program.find('\\') == std::string_view::npos;
}

std::string_view FileName(std::string_view path) {
  const std::size_t slash = path.find_last_of("\\/");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The bare name, or the name in the Windows folder.
bool IsWindowsIni(std::string_view file, std::string_view name, std::string_view windowsFolder) {
  if (Same(file, name)) return true;
  if (windowsFolder.empty()) return false;
  // A folder given with or without its closing backslash is treated alike, because the next test
  // counts the separator itself.
  if (windowsFolder.back() == '\\') windowsFolder.remove_suffix(1);
  // The size leaves room for the folder, one backslash and the name only: "C:\Windows" and
  // "win.ini" need 10 + 1 + 7 = 18 characters, so a file in a subfolder fails.
  return file.size() == windowsFolder.size() + 1 + name.size() && StartsWith(file, windowsFolder) &&
         file[windowsFolder.size()] == '\\' && Same(FileName(file), name);
}

}  // namespace

bool UndoMayWriteValue(long root, std::string_view key, std::string_view name) {
  if (IsRunKey(root, key) || IsBackupKey(root, key)) return true;
  // An association command is settled here: only the default value, whose name is empty, may be
  // written.
  if (root == kRootClassesRoot && IsAssociationCommand(key)) return name.empty();
  return IsDebuggerEntry(root, key) && Same(name, "Debugger");
}

// A Run key itself does not pass, nor does a program's Debugger key; their values can be put back,
// but the keys stay.
bool UndoMayRemoveKey(long root, std::string_view key) {
  return IsBackupKey(root, key) || (root == kRootClassesRoot && IsAssociationKeyPart(key));
}

bool UndoMayWriteIniEntry(std::string_view file, std::string_view section, std::string_view entry,
                          std::string_view windowsFolder) {
  if (IsWindowsIni(file, "system.ini", windowsFolder)) return Same(section, "boot") && Same(entry, "shell");
  return IsWindowsIni(file, "win.ini", windowsFolder) && Same(section, "windows") &&
         (Same(entry, "run") || Same(entry, "load"));
}

bool UndoMayRenameBack(std::string_view path, std::string_view target) {
  constexpr std::string_view kSuffix = ".malicious";
  if (target.size() != path.size() + kSuffix.size() || target.substr(0, path.size()) != path ||
      target.substr(path.size()) != kSuffix)
    return false;
  // A verbatim path (a name no other path can carry, such as "aux.com" or
  // "e.com."): a drive or network path after its prefix.
  std::string_view rest = path;
  const bool verbatim = rest.substr(0, 4) == "\\\\?\\";
  if (verbatim) rest.remove_prefix(4);
  // Something must follow the "C:\" part, so a bare drive root is refused.
  if (rest.size() > 3 && rest[1] == ':' && rest[2] == '\\' && Lower(rest[0]) >= 'a' && Lower(rest[0]) <= 'z') {
    rest.remove_prefix(3);
  } else if (verbatim && rest.size() > 4 && Same(rest.substr(0, 4), "UNC\\")) {
    // Only the prefix goes: "\\?\UNC\srv\share\f" leaves "srv\share\f" for the loop below.
    rest.remove_prefix(4);
  } else if (!verbatim && rest.size() > 2 && rest.substr(0, 2) == "\\\\" && rest.substr(0, 4) != "\\\\?\\" &&
             rest.substr(0, 4) != "\\\\.\\") {
    // A network path without the verbatim prefix. The condition keeps out "\\.\", which opens the
    // device namespace and not a server.
    rest.remove_prefix(2);
  } else {
    return false;
  }
  for (;;) {
    const std::size_t slash = rest.find('\\');
    const std::string_view part = rest.substr(0, slash);
    // An empty part means a doubled or closing backslash. A slash could act as a second separator,
    // and a colon would name a stream, so "a\..\b" and "a\b:c" both end here.
    if (part.empty() || part == "." || part == ".." || part.find_first_of("/:") != std::string_view::npos)
      return false;
    if (slash == std::string_view::npos) return true;
    rest.remove_prefix(slash + 1);
  }
}

}  // namespace vexa::host
