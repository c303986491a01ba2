/*
 * Rewrites a command line as plain text, without asking the disk whether anything exists. The
 * caller strips prefixes first, then reduces a rundll32 line to its DLL, and last splits the
 * result into candidates to try in order.
 */
#include "checks/processes/command_line_text.h"

namespace vexa::checks {
namespace {

void DropPrefix(std::string& s, std::string_view prefix, const text::CodePage& cp) {
  if (text::StartsWithIgnoringCase(s, prefix, cp)) s.erase(0, prefix.size());
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// At most the first 259 bytes, never ending inside a double-byte character.
std::string_view SearchablePart(std::string_view line, const text::CodePage& cp) {
  constexpr std::size_t kLimit = kMaxCommandPath - 1;
  if (line.size() <= kLimit) return line;
  std::size_t end = 0;
  while (end < line.size()) {
    // Steps by whole characters, so a double-byte one that straddles the limit is left out
    // entirely.
    const std::size_t next = end + cp.CharLength(line, end);
    if (next > kLimit) break;
    end = next;
  }
  return line.substr(0, end);
}

}  // namespace

std::string StripCommandPrefixes(std::string_view line, std::string_view windowsFolder, const text::CodePage& cp) {
  std::string s(line);
  if (s.compare(0, 4, "\\??\\") == 0) s.erase(0, 4);
  DropPrefix(s, "rem ", cp);
  DropPrefix(s, "\\SystemRoot\\", cp);
  DropPrefix(s, "%SystemRoot%\\", cp);
  // Must follow the drops above: "\SystemRoot\System32\smss.exe" is by now "System32\smss.exe",
  // and gets the Windows folder back in front.
  if (text::StartsWithIgnoringCase(s, "System32\\", cp)) s.insert(0, windowsFolder);
  return s;
}

std::string RundllTarget(std::string_view line, const text::CodePage& cp) {
  constexpr std::string_view kRundll = "rundll32.exe ";
  // The position is found in a lowered copy but used on the original line, so lower-casing must
  // keep byte offsets.
  const std::size_t at = text::FindSubtext(text::Lower(line, cp), kRundll, cp);
  if (at == std::string_view::npos) return std::string(line);
  const std::string_view rest = line.substr(at + kRundll.size());
  const std::size_t dll = text::FindSubtext(text::Lower(rest, cp), ".dll", cp);
  if (dll == std::string_view::npos) return std::string(rest);
  // Counted from ".dll", so commas in folder names survive: in "C:\a,b\x.dll,Run" dll is 8 and
  // comma 4, which keeps the first 12 characters.
  const std::size_t comma = text::FindFirstChar(rest.substr(dll), ',', cp);
  if (comma == std::string_view::npos) return std::string(rest);
  return std::string(rest.substr(0, dll + comma));
}

std::vector<std::string> ExecutableCandidates(std::string_view line, const text::CodePage& cp) {
  const std::string_view s = SearchablePart(line, cp);
  if (!s.empty() && s[0] == '"') {
    const std::string_view quoted = s.substr(1);
    const std::size_t close = text::FindFirstChar(quoted, '"', cp);
    return {std::string(quoted.substr(0, close))};
  }
  std::vector<std::string> candidates;
  for (std::size_t i = 0; i < s.size(); i += cp.CharLength(s, i)) {
    if (IsBlank(s[i])) candidates.emplace_back(s.substr(0, i));
  }
  candidates.emplace_back(s);
  return candidates;
}

}  // namespace vexa::checks
