#include "tools/host/engine_path.h"

#include <windows.h>

#include "tools/host/text_encoding.h"

namespace vexa::host {

namespace {

std::wstring ShortPath(const std::wstring& path) {
  std::wstring short_path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetShortPathNameW(path.c_str(), short_path.data(), static_cast<DWORD>(short_path.size()));
    if (n == 0) return {};
    if (n < short_path.size()) return short_path.substr(0, n);
    short_path.resize(n);
  }
}

bool Fits(const std::string& ansi) { return ansi.size() < MAX_PATH; }

// A Linux name may hold characters no Windows path can (a line break, '*',
// '?'): the name as listed cannot be opened, its short name can.
bool HoldsForbiddenCharacter(const std::wstring& path) {
  for (wchar_t c : path)
    if (c < 0x20 || c == L'*' || c == L'?' || c == L'"' || c == L'<' || c == L'>' || c == L'|') return true;
  return false;
}

}  // namespace

std::string EnginePathOf(const std::wstring& path, const std::wstring& short_named, std::string& error) {
  const std::optional<std::string> ansi = WideToAnsiExact(path);
  if (ansi && Fits(*ansi) && !HoldsForbiddenCharacter(path)) return *ansi;
  // The system answers no short path for a name it cannot take at all; the
  // walk has its short name from the folder listing then.
  for (const std::wstring& candidate : {path, short_named}) {
    if (candidate.empty() || HoldsForbiddenCharacter(candidate)) continue;
    const std::wstring short_path = ShortPath(candidate);
    if (short_path.empty()) continue;
    const std::optional<std::string> short_ansi = WideToAnsiExact(short_path);
    if (short_ansi && Fits(*short_ansi)) return *short_ansi;
  }
  if (!ansi)
    error = "its name holds characters outside the system's code page, and it has no short name the engine "
            "could open instead";
  else if (!Fits(*ansi))
    error = "path longer than the engine takes (259 bytes), and no shorter form of it";
  else
    error = "its name holds characters a Windows path cannot, and it has no short name the engine could "
            "open instead";
  return {};
}

}  // namespace vexa::host
