// What undo may touch: only the keys, values, INI entries and names a repair
// of this host changes. A journal is a file anyone who can write its folder
// can edit, so each record is judged on its own before it is acted on.
// Texts are UTF-8; registry roots are the numeric handle values.
// Portable (no Win32): tested natively.
#ifndef VEXA_TOOLS_HOST_UNDO_RECORDS_SCOPE_H
#define VEXA_TOOLS_HOST_UNDO_RECORDS_SCOPE_H

#include <string_view>

namespace vexa::host {

inline constexpr long kRootClassesRoot = static_cast<long>(0x80000000UL);
inline constexpr long kRootCurrentUser = static_cast<long>(0x80000001UL);
inline constexpr long kRootLocalMachine = static_cast<long>(0x80000002UL);

// A value a repair writes or removes: any value of a Run key or of its
// "kestoTRQua" backup key, the default value of the ten associations' open
// commands, and the "Debugger" value of an Image File Execution Options entry.
bool UndoMayWriteValue(long root, std::string_view key, std::string_view name);
// A key a repair may have made: a Run key's backup key, an association's
// open command key or one of the keys above it below its file class.
bool UndoMayRemoveKey(long root, std::string_view key);
// win.ini [windows] run and load, system.ini [boot] shell: the file a bare
// name, or the one of that name in `windowsFolder`.
bool UndoMayWriteIniEntry(std::string_view file, std::string_view section, std::string_view entry,
                          std::string_view windowsFolder);
// A rename undo puts back: `target` is exactly `path` + ".malicious", and
// `path` a full path (drive or network, verbatim or not) with no empty, "."
// or ".." part and no stream name.
bool UndoMayRenameBack(std::string_view path, std::string_view target);

}  // namespace vexa::host

#endif
