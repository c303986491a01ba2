/*
 * Cuts command lines and paths at the last backslash or colon, or at the first occurrence of a
 * marker. FileNameStart is the common base: file name, folder part and the no-folder test follow
 * from its one position, so folder part and file name together give the whole text again. The
 * parts returned are views into the caller's text, which must outlive them.
 */
#include "checks/startup/path_text.h"

#include <string>

namespace vexa::checks {

namespace {

// Position just past the last backslash or colon; 0 when there is none.
std::size_t FileNameStart(std::string_view path, const text::CodePage& cp) {
  const std::size_t backslash = text::FindLastChar(path, '\\', cp);
  const std::size_t colon = text::FindLastChar(path, ':', cp);
  std::size_t last = std::string_view::npos;
  if (backslash != std::string_view::npos) last = backslash;
  // The later separator wins: in C:\A\B.EXE the backslash at 4 beats the colon at 1, so the name
  // starts at 5; in C:B.EXE the colon alone makes it start at 2.
  if (colon != std::string_view::npos && (last == std::string_view::npos || colon > last)) last = colon;
  return last == std::string_view::npos ? 0 : last + 1;
}

bool IsFolderFollowedByBackslash(std::string_view folder, std::string_view dir) {
  return folder.size() == dir.size() + 1 && folder.substr(0, dir.size()) == dir && folder.back() == '\\';
}

}  // namespace

std::string_view FileNamePart(std::string_view path, const text::CodePage& cp) {
  return path.substr(FileNameStart(path, cp));
}

std::string_view FolderPart(std::string_view path, const text::CodePage& cp) {
  return path.substr(0, FileNameStart(path, cp));
}

std::string_view TextBefore(std::string_view text, std::string_view marker, const text::CodePage& cp) {
  // Without the marker the position is npos, which substr cuts down to the whole text.
  return text.substr(0, text::FindSubtext(text, marker, cp));
}

std::string_view TextAfter(std::string_view text, std::string_view marker, const text::CodePage& cp) {
  const std::size_t at = text::FindSubtext(text, marker, cp);
  return at == std::string_view::npos ? std::string_view() : text.substr(at + marker.size());
}

std::string_view ProgramBaseName(std::string_view fileName, const text::CodePage& cp) {
  return TextBefore(fileName, ".EXE", cp);
}

bool HasNoFolder(std::string_view text, const text::CodePage& cp) { return FileNameStart(text, cp) == 0; }

bool InWindowsOrSystemFolder(std::string_view text, std::string_view windowsDir, std::string_view systemDir,
                             const text::CodePage& cp) {
  const std::string folder = text::Upper(FolderPart(text, cp), cp);
  return IsFolderFollowedByBackslash(folder, windowsDir) || IsFolderFollowedByBackslash(folder, systemDir);
}

}  // namespace vexa::checks
