#include "tools/host/engine_path.h"

#include <windows.h>

#include <vector>

#include "tools/host/folder_listing.h"
#include "tools/host/text_encoding.h"
#include "tools/host/windows_name.h"

namespace vexa::host {

const char kNoWindowsForm[] = "cannot be examined: its name has no Windows form";
const char kSubstituteChanged[] =
    "cannot be examined: the path it was scanned by opened another file once the scan was done";

namespace {

constexpr char kAnotherFile[] = "cannot be examined: its short path opens another file";

std::wstring ShortPath(const std::wstring& path) {
  std::wstring short_path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetShortPathNameW(path.c_str(), short_path.data(), static_cast<DWORD>(short_path.size()));
    if (n == 0) return {};
    if (n < short_path.size()) return short_path.substr(0, n);
    short_path.resize(n);
  }
}

// A whole path the user typed may hold characters no Windows path can (a
// line break, '*', '?'): it cannot be opened as it is.
bool HoldsForbiddenCharacter(const std::wstring& path) {
  for (wchar_t c : path)
    if (IsForbiddenInPath(static_cast<char16_t>(c))) return true;
  return false;
}

std::optional<std::string> FittingAnsi(const std::wstring& path) {
  std::optional<std::string> ansi = WideToAnsiExact(path);
  if (ansi && ansi->size() >= MAX_PATH) ansi.reset();
  return ansi;
}

// `folder\name` in a path that is not normalized: a trailing dot or space
// stays, a device name is a file.
std::wstring VerbatimChild(const std::wstring& folder, const std::wstring& name) {
  if (folder.compare(0, 4, L"\\\\?\\") == 0) return JoinWide(folder, name.c_str());
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetFullPathNameW(folder.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n == 0) return {};
    if (n < full.size()) {
      full.resize(n);
      break;
    }
    full.resize(n);
  }
  const std::wstring prefix = full.compare(0, 2, L"\\\\") == 0 ? L"\\\\?\\UNC" + full.substr(1) : L"\\\\?\\" + full;
  return JoinWide(prefix, name.c_str());
}

// The first candidate (or its short path) that the engine can take and that
// opens `truth`; `another_file` tells that one opened a different file.
std::optional<EnginePath> Proven(const std::vector<std::wstring>& candidates, const FileIdentity& truth,
                                 bool& another_file) {
  for (const std::wstring& candidate : candidates) {
    if (candidate.empty()) continue;
    for (const std::wstring& form : {candidate, ShortPath(candidate)}) {
      const std::optional<std::string> ansi = form.empty() ? std::nullopt : FittingAnsi(form);
      if (!ansi) continue;
      const std::optional<FileIdentity> opened = IdentityOfAnsiPath(*ansi);
      if (!opened) continue;
      if (*opened == truth) return EnginePath{*ansi, {}, truth};
      another_file = true;
    }
  }
  return std::nullopt;
}

// The paths that may open an entry whose name no path carries as it is,
// best first (empty ones stand for none). A verbatim path keeps a trailing
// dot or a device name a file; the short name stands in for a forbidden
// character (which a verbatim path may read as a wildcard).
std::vector<std::wstring> SubstitutesOf(const std::wstring& folder, const std::wstring& name,
                                        const std::wstring& short_name, NameForm form) {
  const std::wstring verbatim = VerbatimChild(folder, name);
  const std::wstring path = JoinWide(folder, name.c_str());
  const std::wstring short_named = short_name.empty() ? std::wstring() : JoinWide(folder, short_name.c_str());
  if (form == NameForm::Verbatim) return {verbatim, path, short_named};
  return {short_named, path, verbatim};
}

EnginePath Failed(std::string error) { return EnginePath{{}, std::move(error), std::nullopt}; }

// Why a path with a name that has a Windows form has no engine path.
EnginePath NoEnginePath(const std::wstring& path, bool another_file) {
  if (another_file) return Failed(kAnotherFile);
  const std::optional<std::string> ansi = WideToAnsiExact(path);
  if (!ansi)
    return Failed("its name holds characters outside the system's code page, and it has no short name the "
                  "engine could open instead");
  if (ansi->size() >= MAX_PATH) return Failed("path longer than the engine takes (259 bytes), and no shorter form of it");
  return Failed("its name holds characters a Windows path cannot, and it has no short name the engine could open "
                "instead");
}

}  // namespace

EnginePath EnginePathOf(const std::wstring& path) {
  if (!HoldsForbiddenCharacter(path))
    if (const std::optional<std::string> ansi = FittingAnsi(path)) return EnginePath{*ansi, {}, std::nullopt};
  bool another_file = false;
  if (const std::optional<FileIdentity> truth = IdentityOfPath(path))
    if (std::optional<EnginePath> proven = Proven({path}, *truth, another_file)) return *proven;
  return NoEnginePath(path, another_file);
}

EnginePath EnginePathOfEntry(const std::wstring& folder, const std::wstring& name, const std::wstring& short_name) {
  const NameForm form = FormOfName(std::u16string(name.begin(), name.end()));
  if (form == NameForm::Separator) return Failed(kNoWindowsForm);
  bool another_file = false;
  if (form == NameForm::Plain) {
    const std::wstring path = JoinWide(folder, name.c_str());
    const std::wstring short_named = short_name.empty() ? std::wstring() : JoinWide(folder, short_name.c_str());
    if (const std::optional<std::string> ansi = FittingAnsi(path)) return EnginePath{*ansi, {}, std::nullopt};
    if (const std::optional<FileIdentity> truth = IdentityOfPath(path))
      if (std::optional<EnginePath> proven = Proven({path, short_named}, *truth, another_file)) return *proven;
    return NoEnginePath(path, another_file);
  }
  // No path names it as it is: the listing says which file it is.
  const std::optional<ListedFile> listed = FindListed(folder, name);
  if (listed)
    if (std::optional<EnginePath> proven =
            Proven(SubstitutesOf(folder, name, short_name, form), listed->identity, another_file))
      return *proven;
  return Failed(another_file ? kAnotherFile : kNoWindowsForm);
}

std::wstring FolderPathOfEntry(const std::wstring& folder, const std::wstring& name, const std::wstring& short_name) {
  const NameForm form = FormOfName(std::u16string(name.begin(), name.end()));
  if (form == NameForm::Plain) return JoinWide(folder, name.c_str());
  if (form == NameForm::Separator) return {};
  const std::optional<ListedFile> listed = FindListed(folder, name);
  if (!listed) return {};
  for (const std::wstring& candidate : SubstitutesOf(folder, name, short_name, form)) {
    if (candidate.empty()) continue;
    const std::optional<FileIdentity> opened = IdentityOfPath(candidate);
    if (opened && *opened == listed->identity) return candidate;
  }
  return {};
}

}  // namespace vexa::host
